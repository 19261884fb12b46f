# The identity and version of Halvorin.app, written into its Info.plist.
#
#   - The bundle identifier is read from the program itself (it is also the
#     log's subsystem), and the copyright line and the licence's name from
#     LICENSE, so that neither can disagree with its source.
#   - CFBundleShortVersionString is the project's version. CFBundleVersion is
#     the build number: the count of commits up to the one built, which only
#     grows along the history. The system compares CFBundleVersion as a
#     version, so it holds digits only; HalvorinCommit names the commit
#     (with "-dirty" when the tree had uncommitted changes), so that two
#     builds can be told apart in a report.
#
# Included by the build, which calls halvorin_configure_info_plist at
# configure time, and also run as a script at every build, so that a new
# commit reaches the bundle without a new configure:
#
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -DVERSION=X.Y.Z -DMINIMUM_MACOS=V
#         [-DGIT=PATH] -P bundle_info.cmake
#
# The script writes FILE only when its content changes.

set(HALVORIN_EXECUTABLE_NAME Halvorin)
set(HALVORIN_ICON_FILE Halvorin.icns)

function(halvorin_read_bundle_identifier source_dir out_var)
    set(source ${source_dir}/agent/agent_main.h)
    file(STRINGS ${source} lines REGEX "kBundleIdentifier[ \t]*=")
    if(NOT lines MATCHES "kBundleIdentifier[ \t]*=[ \t]*\"([^\"]+)\"")
        message(FATAL_ERROR "${source}: no line 'kBundleIdentifier = \"...\"'; the bundle identifier of Halvorin.app is read from there")
    endif()
    set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

function(halvorin_bundle_identifier out_var)
    halvorin_read_bundle_identifier(${PROJECT_SOURCE_DIR} identifier)
    set(${out_var} ${identifier} PARENT_SCOPE)
endfunction()

# "Copyright © YEAR HOLDER. LICENCE." from LICENSE, whose first line names
# the licence and which has one line "Copyright (c) YEAR HOLDER".
function(halvorin_read_copyright source_dir out_var)
    set(source ${source_dir}/LICENSE)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} is missing; the bundle's copyright string is read from it")
    endif()
    file(STRINGS ${source} lines LIMIT_COUNT 1)
    list(GET lines 0 licence)
    string(STRIP "${licence}" licence)
    file(STRINGS ${source} copyright REGEX "^Copyright \\([cC]\\) ")
    list(LENGTH copyright count)
    if(licence STREQUAL "" OR NOT count EQUAL 1)
        message(FATAL_ERROR "${source}: expected the licence's name on the first line and one line "
                            "'Copyright (c) YEAR HOLDER'; the bundle's copyright string is read from them")
    endif()
    string(REGEX REPLACE "^Copyright \\([cC]\\) *" "" holder "${copyright}")
    string(STRIP "${holder}" holder)
    set(text "Copyright © ${holder}. ${licence}.")
    # Written into XML.
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The build number and the commit of the source tree: 0 and "unknown" when
# it is not a git checkout of its own (a source archive) or git is missing.
# A shallow clone has only part of the history, so its count would be
# wrong: its build number is 0 too.
function(halvorin_read_source_revision source_dir git build_var commit_var)
    set(build 0)
    set(commit unknown)
    if(git)
        execute_process(COMMAND ${git} rev-parse --show-toplevel
                        WORKING_DIRECTORY ${source_dir}
                        RESULT_VARIABLE status OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        file(REAL_PATH "${source_dir}" source_real)
        if(status EQUAL 0)
            file(REAL_PATH "${top}" top_real)
        endif()
        # A source archive unpacked inside some other checkout is not that
        # checkout's commit.
        if(status EQUAL 0 AND top_real STREQUAL source_real)
            execute_process(COMMAND ${git} rev-parse --short=12 HEAD
                            WORKING_DIRECTORY ${source_dir}
                            RESULT_VARIABLE status OUTPUT_VARIABLE hash ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(status EQUAL 0)
                set(commit ${hash})
                execute_process(COMMAND ${git} --no-optional-locks status --porcelain --untracked-files=no
                                WORKING_DIRECTORY ${source_dir}
                                RESULT_VARIABLE status OUTPUT_VARIABLE changes ERROR_QUIET)
                if(NOT status EQUAL 0 OR NOT changes STREQUAL "")
                    string(APPEND commit -dirty)
                endif()
                execute_process(COMMAND ${git} rev-parse --is-shallow-repository
                                WORKING_DIRECTORY ${source_dir}
                                OUTPUT_VARIABLE shallow ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
                execute_process(COMMAND ${git} rev-list --count HEAD
                                WORKING_DIRECTORY ${source_dir}
                                RESULT_VARIABLE status OUTPUT_VARIABLE count ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
                if(NOT shallow STREQUAL "false")
                    # Said once, at the configure of the bundle's build.
                    if(APPLE AND NOT CMAKE_SCRIPT_MODE_FILE)
                        message(WARNING "${source_dir} is a shallow clone: Halvorin.app gets build number 0. "
                                        "Fetch the whole history (git fetch --unshallow) for a real one.")
                    endif()
                elseif(status EQUAL 0 AND count MATCHES "^[0-9]+$")
                    set(build ${count})
                endif()
            endif()
        endif()
    endif()
    set(${build_var} ${build} PARENT_SCOPE)
    set(${commit_var} ${commit} PARENT_SCOPE)
endfunction()

# Writes the Info.plist to `output` (only when its content changes).
function(halvorin_write_info_plist source_dir output version minimum_macos git)
    halvorin_read_bundle_identifier(${source_dir} HALVORIN_BUNDLE_IDENTIFIER)
    halvorin_read_copyright(${source_dir} HALVORIN_COPYRIGHT)
    halvorin_read_source_revision(${source_dir} "${git}" HALVORIN_BUILD_NUMBER HALVORIN_COMMIT)
    set(HALVORIN_VERSION ${version})
    set(HALVORIN_MINIMUM_MACOS ${minimum_macos})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.plist.in ${output} @ONLY)
endfunction()

# The oldest macOS the bundle claims: the build's deployment target, or the
# project's minimum where the build has none (the simulated platform).
function(halvorin_minimum_macos out_var)
    if(CMAKE_OSX_DEPLOYMENT_TARGET)
        set(${out_var} ${CMAKE_OSX_DEPLOYMENT_TARGET} PARENT_SCOPE)
    else()
        set(${out_var} ${HALVORIN_MINIMUM_MACOS} PARENT_SCOPE)
    endif()
endfunction()

# Writes the bundle's Info.plist to `output`, at configure time.
function(halvorin_configure_info_plist output)
    find_package(Git QUIET)
    halvorin_minimum_macos(minimum)
    halvorin_write_info_plist(${PROJECT_SOURCE_DIR} ${output} ${PROJECT_VERSION} ${minimum} "${GIT_EXECUTABLE}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(required SOURCE_DIR OUTPUT VERSION MINIMUM_MACOS)
        if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
            message(FATAL_ERROR "bundle_info.cmake: -D${required}=... is required")
        endif()
    endforeach()
    halvorin_write_info_plist(${SOURCE_DIR} ${OUTPUT} ${VERSION} ${MINIMUM_MACOS} "${GIT}")
endif()
