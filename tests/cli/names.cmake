# Names are listed as they are: a "%N" in one is never taken for a place of the format, and control
# characters are shown escaped, so the listing of names.hoi is exactly names.expected.
#   cmake -DCLI=hoi-cli -DDIR=tests/cli -P names.cmake
execute_process(COMMAND ${CLI} --project ${DIR}/names.hoi list
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hoi-cli list failed (${rc}): ${err}")
endif()
file(READ ${DIR}/names.expected expected)
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "the listing differs from names.expected:\n${out}")
endif()
