# hoi_add_test(<name> SOURCES <files...> [DEPENDS <targets...>] [LABELS <labels...>] [TIMEOUT <seconds>]
#              [SANDBOX [SANDBOX_ARGS <arguments...>]])
#
# One test executable per component, registered with CTest. Every test gets its own HOME below the
# build folder so that nothing ever reaches the real home folder, and widgets use the offscreen platform.
#
# SANDBOX: the test runs through scripts/sandbox, in a private network namespace of its own (tests that
# send discovery probes or talk to simulated devices must). SANDBOX_ARGS go to the sandbox before the
# test program, for example "--config <installation.json>" to start the simulator on that installation,
# with "--no-sim" to only assign its addresses (the test then starts hoi-devsim itself). Such tests get
# the label "sandbox" (select them with ctest -L sandbox, leave them out with -LE sandbox), depend on
# hoi-devsim, and know the programs from the compile definitions HOI_DEVSIM_PATH and HOI_SANDBOX_PATH.
function(hoi_add_test name)
    cmake_parse_arguments(T "SANDBOX" "TIMEOUT" "SOURCES;DEPENDS;LABELS;SANDBOX_ARGS" ${ARGN})
    # A misspelt keyword would otherwise pass its words on as sources or dependencies of another keyword.
    if(T_UNPARSED_ARGUMENTS OR T_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "hoi_add_test(${name}): unknown arguments '${T_UNPARSED_ARGUMENTS}' "
                            "or keywords without values '${T_KEYWORDS_MISSING_VALUES}'")
    endif()
    if(NOT T_SOURCES)
        message(FATAL_ERROR "hoi_add_test(${name}): no SOURCES")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test hoi_test_support ${T_DEPENDS})
    set(home ${CMAKE_BINARY_DIR}/testhome/${name})
    file(MAKE_DIRECTORY ${home})
    if(T_SANDBOX)
        set(sandbox ${PROJECT_SOURCE_DIR}/scripts/sandbox)
        add_test(NAME ${name} COMMAND ${sandbox} --devsim $<TARGET_FILE:hoi-devsim> ${T_SANDBOX_ARGS}
                 -- $<TARGET_FILE:${name}>)
        list(APPEND T_LABELS sandbox)
        add_dependencies(${name} hoi-devsim)
        target_compile_definitions(${name} PRIVATE HOI_DEVSIM_PATH="$<TARGET_FILE:hoi-devsim>"
                                                   HOI_SANDBOX_PATH="${sandbox}")
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set(env "HOME=${home}" "QT_QPA_PLATFORM=offscreen")
    if(HOI_SANITIZE)
        list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
