# Without --save the project file stays byte for byte as it was, whatever the command; with --save it is
# written back as an export would write it.
#   cmake -DCLI=hoi-cli -DPROJECT=demo.hoi -DWORK=folder -P save.cmake
function(run_cli)
    execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "hoi-cli ${ARGN} failed (${rc}): ${err}")
    endif()
endfunction()

function(expect_same a b what)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what}")
    endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
configure_file(${PROJECT} ${WORK}/project.hoi COPYONLY)
run_cli(--project ${WORK}/project.hoi list)
run_cli(--project ${WORK}/project.hoi export ${WORK}/export.hoi)
expect_same(${PROJECT} ${WORK}/project.hoi "a command without --save changed the project file")
run_cli(--project ${WORK}/project.hoi --save list)
expect_same(${WORK}/export.hoi ${WORK}/project.hoi "--save did not write the configuration back")
