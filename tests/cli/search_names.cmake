# A search of devices whose aliases and status texts hold "%N" and terminal commands (ESC, CR, LF, BEL):
# the log lines and the registry show them escaped, and nothing raw reaches the terminal.
#   cmake -DCLI=hoi-cli -P search_names.cmake      (in the sandbox, with names.json)
execute_process(COMMAND ${CLI} search RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hoi-cli search failed (${rc}): ${err}")
endif()
foreach(code 1 2 3 4 5 6 7 8 9 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127)
    string(ASCII ${code} char)
    string(FIND "${out}" "${char}" pos)
    if(NOT pos EQUAL -1)
        message(FATAL_ERROR "control character ${code} reached the output:\n${out}")
    endif()
endforeach()
foreach(expected
        "Status=ready\\x1b[5m"
        "Device('%7 \\x1b[2J\\r\\nforged') is verified."
        "Device('%2\\x1b]0;title\\x07') is updated."
        "\n%7 \\x1b[2J\\r\\nforged              TX    ZTX100-0a1b2c000001  "
        "\n%2\\x1b]0;title\\x07                RX    ZRX200-0a1b2c000011  ")
    string(FIND "${out}" "${expected}" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "the output lacks \"${expected}\":\n${out}")
    endif()
endforeach()
