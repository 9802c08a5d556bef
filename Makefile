# Front door: `make run` opens the application, `make test` runs every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_DIR := $(BUILD)/cmake

.PHONY: all setup web native build test test-native test-web test-e2e run run-native samples clean

# The page is built again only when one of its inputs is newer than the last build's stamp
# (the page build empties web/dist, so a removed or half-built folder has no stamp).
WEB_STAMP := web/dist/.mirelo-built
WEB_INPUTS := $(shell find web -path web/dist -prune -o -type f -print) package.json package-lock.json
# What `make run` starts: host, viewer, local service and the picture pack (no test programs).
RUN_TARGETS := mirelo mirelo_viewer mirelo-localservice content

all: build

setup:
	@scripts/setup.sh

web: setup
	npm run --silent build:web
	@touch $(WEB_STAMP)

$(WEB_STAMP): $(WEB_INPUTS)
	npm run --silent build:web
	@touch $@

# The picture pack (and the Windows build's libsodium source) do not need the page, so they are made
# while the page is built; the rest embeds the page.
native: setup
	pubkey=$$(scripts/updater-key.sh) && cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=Release -DMIRELO_UPDATER_PUBKEY="$$pubkey" >/dev/null
	{ npm run --silent build:web && touch $(WEB_STAMP); } & page=$$!; \
	cmake --build $(CMAKE_DIR) -j $(JOBS) --target content mirelo_sodium_source; pack=$$?; \
	wait $$page || exit 1; [ $$pack -eq 0 ] || exit $$pack
	cmake --build $(CMAKE_DIR) -j $(JOBS)

build: setup native

# STRESS=N runs N busy loops beside the tests; each stage prints its wall and CPU time.
test: build
	scripts/test-stress.sh $(MAKE) --no-print-directory test-native test-web test-e2e

test-native:
	scripts/test-stage.sh ctest sh -c 'cd $(CMAKE_DIR) && ctest --output-on-failure -j $(JOBS)'

# The picture tests need the built pack: missing, it is a failure here, not a skip.
test-web:
	@test -f $(BUILD)/content/.stamp || { echo "test-web: $(BUILD)/content is not built; run make build first" >&2; exit 1; }
	scripts/test-stage.sh vitest npm run --silent test:web

test-e2e:
	scripts/test-stage.sh e2e scripts/test-e2e.sh

# Configures once (a later build reconfigures by itself when a CMakeLists.txt changed) and
# builds only what runs; the asset tool compresses again only the page files that changed.
run-native: $(WEB_STAMP)
	@if [ ! -f $(CMAKE_DIR)/CMakeCache.txt ]; then \
	  pubkey=$$(scripts/updater-key.sh) && cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=Release -DMIRELO_UPDATER_PUBKEY="$$pubkey" >/dev/null; \
	fi
	cmake --build $(CMAKE_DIR) -j $(JOBS) --target $(RUN_TARGETS)

run: setup
	@$(MAKE) --no-print-directory run-native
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
