# Front door: `make run` opens the application, `make test` runs every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_DIR := $(BUILD)/cmake

.PHONY: all setup web native build test test-native test-web test-e2e run samples clean

all: build

setup:
	@scripts/setup.sh

web: setup
	npm run --silent build:web

native: web
	pubkey=$$(scripts/updater-key.sh) && cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=Release -DMIRELO_UPDATER_PUBKEY="$$pubkey" >/dev/null
	cmake --build $(CMAKE_DIR) -j $(JOBS)

build: setup web native

test: build test-native test-web test-e2e

test-native:
	cd $(CMAKE_DIR) && ctest --output-on-failure -j $(JOBS)

test-web:
	npm run --silent test:web

test-e2e:
	scripts/test-e2e.sh

run: build
	scripts/run.sh

samples: build
	scripts/samples.sh

clean:
	rm -rf $(BUILD) web/dist

# Start-up figures of the host against WebKitGTK's MiniBrowser (a benchmark, not a test).
.PHONY: bench-startup
bench-startup: build
	scripts/bench-startup.sh

# A signed release package of build/app, published into the local service's releases folder
# (the one `make run` serves); RELEASE_ARGS passes options to scripts/release.sh.
.PHONY: release
release: build
	scripts/release.sh $(RELEASE_ARGS)
