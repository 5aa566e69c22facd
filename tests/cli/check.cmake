# hoi-cli check on the demo installation: the project's scenes rebuilt from the devices (a search with
# restore, saved) show no drift and exit 0; the demo project itself names the wall otherwise than the
# devices, which is drift; a decoder of the wall stopped by hand at the device is named, and exit 1.
#   cmake -DCLI=hoi-cli -DDEVSIM=hoi-devsim -DPROJECT=demo.hoi -DWORK=folder -P check.cmake   (in the sandbox)
function(run_check expected_rc out_var project)
    execute_process(COMMAND ${CLI} --project ${project} check ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL expected_rc)
        message(FATAL_ERROR "hoi-cli check ${ARGN} exited ${rc}, not ${expected_rc}: ${err}\n${out}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run_check(1 renamed ${PROJECT} Wall)
if(NOT renamed MATCHES "Drift: 2\n.*Wall left +Wall +0,0 +[^\n]* in wall 'Wall 1' +[^\n]* in wall 'Main'\n")
    message(FATAL_ERROR "the check does not find the wall's other name:\n${renamed}")
endif()

file(MAKE_DIRECTORY ${WORK})
configure_file(${PROJECT} ${WORK}/restored.hoi COPYONLY)
execute_process(COMMAND ${CLI} --project ${WORK}/restored.hoi --save search --restore
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the search with restore failed (${rc})")
endif()
run_check(0 clean ${WORK}/restored.hoi)
if(NOT clean MATCHES "The check is complete: every device shows its scene\\.\nDrift: 0\n$")
    message(FATAL_ERROR "the check of the restored scenes reports drift:\n${clean}")
endif()

execute_process(COMMAND ${DEVSIM} --send $ENV{HOI_DEVSIM_CONTROL}
                        "{\"cmd\":\"reroute\",\"host\":\"ZRX300-0a1b2c000016\",\"tx\":null}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the simulator did not re-route the decoder")
endif()
run_check(1 drifted ${WORK}/restored.hoi Wall)
if(NOT drifted MATCHES "Drift: 1\nDEVICE +SCENE +CELL +EXPECTED +REPORTED\nWall right +Wall +0,1 +[^\n]* in wall 'Main' +none\n$")
    message(FATAL_ERROR "the check does not name the stopped decoder:\n${drifted}")
endif()
