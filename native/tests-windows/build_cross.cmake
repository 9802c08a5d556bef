# Configures and builds the Windows test program's own tree (cross/) with the mingw-w64 toolchain.
#   cmake -DSOURCE=... -DBINARY=... -DTOOLCHAIN=... -DCHECKOUT=... -DHEADERS=... -DGTEST=... [-DCCACHE=...] -P build_cross.cmake
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(launcher "")
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
  # Paths inside the checkout are hashed relative to it, so another checkout hits the same entries.
  if(NOT DEFINED ENV{CCACHE_BASEDIR})
    set(ENV{CCACHE_BASEDIR} ${CHECKOUT})
  endif()
endif()
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} ${launcher}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
      -DMIRELO_SOURCE_DIR=${CHECKOUT} -DMIRELO_HEADER_LINKS=${HEADERS} -DMIRELO_GTEST_SOURCE=${GTEST}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE ${BINARY}/CMakeCache.txt)
    message(FATAL_ERROR "configuring the Windows test program failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel ${jobs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the Windows test program failed")
endif()
