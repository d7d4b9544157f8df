# One static library per source folder. A folder without sources yet is an
# INTERFACE library, so that dependants can name it before it has code.
function(korvex_module name dir)
    cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_SOURCE_DIR}/${dir}/*/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_SYSTEM_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# Tests of one source folder: tests/<dir>/*_test.cpp become one GoogleTest
# program run through CTest; tests/<dir>/*_gltest.cpp need a display and run
# under scripts/with-display (Xvfb when no display is set). With NESTED the
# tests of the folder's service subfolders (tests/<dir>/<service>/) belong
# to the same programs.
function(korvex_tests name dir)
    cmake_parse_arguments(ARG "NESTED" "" "DEPS" ${ARGN})
    set(folders ${CMAKE_SOURCE_DIR}/tests/${dir})
    if(ARG_NESTED)
        list(APPEND folders ${CMAKE_SOURCE_DIR}/tests/${dir}/*)
    endif()
    list(TRANSFORM folders APPEND /*_test.cpp OUTPUT_VARIABLE test_patterns)
    list(TRANSFORM folders APPEND /*_gltest.cpp OUTPUT_VARIABLE gltest_patterns)
    file(GLOB tests CONFIGURE_DEPENDS ${test_patterns})
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/support/*.cpp)
    if(tests)
        add_executable(test_${name} ${tests} ${support})
        target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock
                              GTest::gtest_main)
        target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_compile_definitions(test_${name} PRIVATE
                                   KORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                   KORVEX_RUN_DIR="${KORVEX_RUN_DIR}")
        gtest_discover_tests(test_${name} PROPERTIES LABELS "unit;${name}"
                             DISCOVERY_TIMEOUT 60)
    endif()
    file(GLOB gltests CONFIGURE_DEPENDS ${gltest_patterns})
    if(gltests)
        add_executable(gltest_${name} ${gltests} ${support})
        target_link_libraries(gltest_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock
                              GTest::gtest_main)
        target_include_directories(gltest_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_compile_definitions(gltest_${name} PRIVATE
                                   KORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                   KORVEX_RUN_DIR="${KORVEX_RUN_DIR}")
        add_test(NAME gltest_${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:gltest_${name}>)
        set_tests_properties(gltest_${name} PROPERTIES LABELS "gl;${name}"
                             RESOURCE_LOCK display TIMEOUT 600)
    endif()
endfunction()
