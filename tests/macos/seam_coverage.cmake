# Compiles the macOS platform layer to objects and checks that it defines
# every symbol of namespace `mac` that the core, halvorin-report (and the
# layer itself) refer to: what the links of the app and of the report on a
# Mac would require of the layer.
#
# Arguments (-D): CLANGXX, NM, FLAGS, SOURCES and CORE ('|'-separated; CORE:
# the static libraries of the core and of the report), OBJECTS (a directory
# for the objects).

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" flags "${FLAGS}")
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" libraries "${CORE}")
file(REMOVE_RECURSE ${OBJECTS})
file(MAKE_DIRECTORY ${OBJECTS})

set(objects)
foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    set(object ${OBJECTS}/${name}.o)
    execute_process(COMMAND ${CLANGXX} -c -x objective-c++ ${flags} ${source} -o ${object}
                    RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${source} does not compile:\n${errors}")
    endif()
    list(APPEND objects ${object})
endforeach()

# Symbols of namespace mac (mangled _ZN3mac...), by whether they are defined.
function(mac_symbols out_var mode)
    execute_process(COMMAND ${NM} -g ${mode} ${ARGN} OUTPUT_VARIABLE listing RESULT_VARIABLE result
                    ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${ARGN}:\n${errors}")
    endif()
    string(REGEX MATCHALL "[ \t]_ZN3mac[A-Za-z0-9_]+" found "${listing}")
    set(symbols)
    foreach(symbol IN LISTS found)
        string(STRIP "${symbol}" symbol)
        list(APPEND symbols ${symbol})
    endforeach()
    list(REMOVE_DUPLICATES symbols)
    set(${out_var} ${symbols} PARENT_SCOPE)
endfunction()

mac_symbols(needed --undefined-only ${libraries} ${objects})
mac_symbols(defined --defined-only ${objects})

set(missing)
foreach(symbol IN LISTS needed)
    if(NOT symbol IN_LIST defined)
        list(APPEND missing ${symbol})
    endif()
endforeach()

list(LENGTH needed needed_count)
if(missing)
    find_program(CXXFILT c++filt)
    set(report)
    foreach(symbol IN LISTS missing)
        if(CXXFILT)
            execute_process(COMMAND ${CXXFILT} ${symbol} OUTPUT_VARIABLE symbol OUTPUT_STRIP_TRAILING_WHITESPACE)
        endif()
        string(APPEND report "\n  ${symbol}")
    endforeach()
    message(FATAL_ERROR "platform/macos does not define these platform calls the core or the report makes:${report}")
endif()
message(STATUS "platform/macos defines all ${needed_count} platform symbols the core and the report refer to")
