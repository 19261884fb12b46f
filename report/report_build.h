// What built this halvorin-report: the project's version, the build number
// and the commit, as Halvorin.app's Info.plist has them
// (platform/macos/bundle_info.cmake). Written into report_build.cpp at
// every build; only the program itself links it, so that nothing else is
// built again for a new commit.
#pragma once

#include <string>

namespace halvorin::report {

// "halvorin-report 1.0.0 (build 412, commit 856cbffcda29)".
std::string madeBy();

}  // namespace halvorin::report
