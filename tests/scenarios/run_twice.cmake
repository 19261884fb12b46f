# Runs each scenario of FILES (separated by |) twice with SIMULATOR and
# fails unless both runs print the same transcript, byte for byte, and end
# with the same status.
# A hang guard, scaled for the slow builds (tests/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/../support/hang_guard.cmake)
halvorin_hang_guard(limit 60)
string(REPLACE "|" ";" files "${FILES}")
if(NOT files)
    message(FATAL_ERROR "no scenario files given")
endif()
set(failed "")
foreach(file IN LISTS files)
    foreach(run first second)
        execute_process(COMMAND ${SIMULATOR} ${file}
                        OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err_${run}
                        RESULT_VARIABLE status_${run} TIMEOUT ${limit})
    endforeach()
    if(NOT "${status_first}" STREQUAL "0")
        message(SEND_ERROR "${file}: the run failed (${status_first}): ${err_first}")
        list(APPEND failed ${file})
    elseif(NOT "${out_first}" STREQUAL "${out_second}" OR NOT "${status_first}" STREQUAL "${status_second}"
           OR NOT "${err_first}" STREQUAL "${err_second}")
        message(SEND_ERROR "${file}: two runs differ\n--- first\n${out_first}${err_first}\n--- second\n${out_second}${err_second}")
        list(APPEND failed ${file})
    endif()
endforeach()
list(LENGTH files total)
list(LENGTH failed bad)
if(bad GREATER 0)
    message(FATAL_ERROR "${bad} of ${total} scenarios are not deterministic: ${failed}")
endif()
message(STATUS "${total} scenarios gave the same transcript twice")
