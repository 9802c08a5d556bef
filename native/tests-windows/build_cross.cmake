# Configures and builds the Windows test program's own tree (cross/) with the mingw-w64 toolchain.
#   cmake -DSOURCE=... -DBINARY=... -DTOOLCHAIN=... -DCHECKOUT=... -DHEADERS=... -DGTEST=... -DSODIUM=...
#         [-DCCACHE=...] [-DTARGET=...] [-DSETTINGS="-DNAME=VALUE|..."] [-DJOBS=N] -P build_cross.cmake
# SODIUM is where libsodium's source is kept (fetched once by libsodium-mingw.sh); TARGET builds one
# target instead of all; SETTINGS are cache settings of the tree (the release's version and key).
if(JOBS)
  set(jobs ${JOBS})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(launcher "")
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
  # Paths inside the checkout are hashed relative to it, so another checkout hits the same entries.
  if(NOT DEFINED ENV{CCACHE_BASEDIR})
    set(ENV{CCACHE_BASEDIR} ${CHECKOUT})
  endif()
endif()
# The tests and a release build this tree, perhaps at once (a release made while the tests run):
# the one that comes second waits for the libsodium fetch and then for the tree.
file(LOCK ${SODIUM}.lock GUARD PROCESS TIMEOUT 1200 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "the libsodium source is being fetched by another build that did not end: ${locked}")
endif()
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/libsodium-mingw.sh ${SODIUM} RESULT_VARIABLE rc)
file(LOCK ${SODIUM}.lock RELEASE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the libsodium source for the Windows build could not be had")
endif()
get_filename_component(parent ${BINARY} DIRECTORY)
file(MAKE_DIRECTORY ${parent})
file(LOCK ${BINARY}.lock GUARD PROCESS TIMEOUT 1200 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "${BINARY} is being built by another build that did not end: ${locked}")
endif()
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} ${launcher}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
      -DMIRELO_SOURCE_DIR=${CHECKOUT} -DMIRELO_HEADER_LINKS=${HEADERS} -DMIRELO_GTEST_SOURCE=${GTEST}
      -DMIRELO_SODIUM_SOURCE=${SODIUM}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE ${BINARY}/CMakeCache.txt)
    message(FATAL_ERROR "configuring the Windows test program failed")
  endif()
endif()
string(REPLACE "|" ";" SETTINGS "${SETTINGS}")
if(SETTINGS OR NOT EXISTS ${BINARY}/.mirelo-sodium-set)
  # A tree configured before libsodium was part of it learns where the source is.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DMIRELO_SODIUM_SOURCE=${SODIUM} ${SETTINGS}
    OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the Windows test program failed")
  endif()
  file(TOUCH ${BINARY}/.mirelo-sodium-set)
endif()
set(target_args "")
if(TARGET)
  set(target_args --target ${TARGET})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel ${jobs} ${target_args} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the Windows test program failed")
endif()
