# A golden report and its replay may not drift apart: the report a scenario's
# `report` command prints, stripped of its `report: ` prefixes, is the replay
# scenario's text, its expected lines aside.
#
#   cmake -DSIMULATOR=PATH -DREPORTED=FILE -DREPLAYED=FILE -P report_replayed.cmake

execute_process(COMMAND ${SIMULATOR} ${REPORTED} RESULT_VARIABLE status OUTPUT_VARIABLE transcript ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${REPORTED} does not run (status ${status}):\n${errors}")
endif()
# Lines, one list element each; a list cannot hold ';', which no report has.
string(REPLACE "\n" ";" lines "${transcript}")
set(report "")
foreach(line IN LISTS lines)
    if(line STREQUAL "report:")
        string(APPEND report "\n")
    elseif(line MATCHES "^report: (.*)$")
        string(APPEND report "${CMAKE_MATCH_1}\n")
    endif()
endforeach()

file(READ ${REPLAYED} replayed)
string(REGEX REPLACE "(^|\n)  [^\n]*" "" replayed "${replayed}")
if(NOT report STREQUAL replayed)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/report.scn "${report}")
    message(FATAL_ERROR "${REPLAYED} is not the report ${REPORTED} prints (written to "
                        "${CMAKE_CURRENT_BINARY_DIR}/report.scn); make it again with\n"
                        "  halvorin-sim ${REPORTED} | sed -n 's/^report: \\{0,1\\}//p' > ${REPLAYED}\n"
                        "  halvorin-sim --update ${REPLAYED}")
endif()
