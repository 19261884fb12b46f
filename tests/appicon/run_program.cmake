# Runs halvorin-app-icon as the bundle's build does and checks what it wrote
# (every file of an icon set and nothing else) and how it refuses a bad
# command line.
#   cmake -DPROGRAM=halvorin-app-icon -DWORK=DIR -P run_program.cmake
file(REMOVE_RECURSE ${WORK})
set(iconset ${WORK}/nested/Halvorin.iconset)

execute_process(COMMAND ${PROGRAM} ${iconset} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "halvorin-app-icon ${iconset}: exit status ${status}: ${errors}")
endif()
file(GLOB written RELATIVE ${iconset} ${iconset}/*)
list(SORT written)
set(expected icon_128x128.png icon_128x128@2x.png icon_16x16.png icon_16x16@2x.png icon_256x256.png
             icon_256x256@2x.png icon_32x32.png icon_32x32@2x.png icon_512x512.png icon_512x512@2x.png)
if(NOT written STREQUAL expected)
    message(FATAL_ERROR "${iconset} holds\n  ${written}\nexpected\n  ${expected}")
endif()
foreach(name IN LISTS written)
    file(READ ${iconset}/${name} signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${iconset}/${name} is not a PNG file (it begins ${signature})")
    endif()
endforeach()

# Refusals: exit status 2, a message naming the program, nothing written.
file(WRITE ${WORK}/a-file "")
foreach(arguments "" "one;two" "--scale" "${WORK}/a-file/Halvorin.iconset")
    execute_process(COMMAND ${PROGRAM} ${arguments} WORKING_DIRECTORY ${WORK}
                    RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 2 OR NOT errors MATCHES "^halvorin-app-icon: ")
        message(FATAL_ERROR "halvorin-app-icon '${arguments}': exit status ${status}, expected 2 and a message; said: ${errors}")
    endif()
endforeach()
if(EXISTS ${WORK}/one OR EXISTS ${WORK}/--scale)
    message(FATAL_ERROR "a refused command line wrote something into ${WORK}")
endif()
