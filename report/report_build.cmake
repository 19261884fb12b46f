# Writes report_build.cpp: what built halvorin-report, from the source tree
# as Halvorin.app's Info.plist reads it. Run at every build, and writes the
# file only when its content changes, so that a new commit reaches the
# program without a new configure and an old one builds nothing again.
#
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -DVERSION=X.Y.Z [-DGIT=PATH] -P report_build.cmake

cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR OUTPUT VERSION)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "report_build.cmake: -D${required}=... is required")
    endif()
endforeach()

include(${SOURCE_DIR}/platform/macos/bundle_info.cmake)
halvorin_read_source_revision(${SOURCE_DIR} "${GIT}" BUILD COMMIT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/report_build.cpp.in ${OUTPUT} @ONLY)
