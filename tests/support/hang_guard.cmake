# How long a test waits before it calls the wait a hang, on the CMake side:
# ctest's own limit of a test, and a limit that a script ctest runs with
# `cmake -P` puts on what it runs. It scales as tests/support/hang_guard.py
# does, by HALVORIN_TEST_TIME_SCALE (a whole number): the variable that
# tests/CMakeLists.txt sets for the build, or else the one in the
# environment (which ctest hands every test), or else 1.

# SECONDS, the limit in a quick build on a quiet machine, scaled: into OUT.
function(halvorin_hang_guard out seconds)
    if(DEFINED HALVORIN_TEST_TIME_SCALE)
        set(scale ${HALVORIN_TEST_TIME_SCALE})
    elseif(NOT "$ENV{HALVORIN_TEST_TIME_SCALE}" STREQUAL "")
        set(scale $ENV{HALVORIN_TEST_TIME_SCALE})
    else()
        set(scale 1)
    endif()
    math(EXPR limit "${seconds} * ${scale}")
    set(${out} ${limit} PARENT_SCOPE)
endfunction()

# ctest's limit of TEST: SECONDS in a quick build, scaled for the slow ones.
function(halvorin_time_limit test seconds)
    halvorin_hang_guard(limit ${seconds})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
endfunction()
