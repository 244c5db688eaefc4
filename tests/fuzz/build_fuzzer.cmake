# Builds the standalone fuzz project. A failure must not stop the main build; it is recorded
# in LOG and the fuzz test then fails with that log, so it cannot pass unnoticed.
file(REMOVE ${LOG})
if(NOT CLANGXX)
  file(WRITE ${LOG} "clang++ was not found; install clang and libclang-rt-14-dev (scripts/bootstrap)\n")
  message(WARNING "fuzz target not built: clang++ missing")
  return()
endif()
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
            -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLANDREL_ROOT=${ROOT}
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT configured EQUAL 0)
    file(WRITE ${LOG} "configuring the fuzz project failed:\n${out}")
    file(REMOVE_RECURSE ${BINARY})
    message(WARNING "fuzz target not built, see ${LOG}")
    return()
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY}
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT built EQUAL 0)
  file(WRITE ${LOG} "building the fuzz target failed:\n${out}")
  file(REMOVE ${BINARY}/xml_hex_fuzzer ${BINARY}/config_stream_fuzzer)
  message(WARNING "fuzz target not built, see ${LOG}")
endif()
