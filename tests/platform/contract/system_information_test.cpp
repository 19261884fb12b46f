// The system as halvorin-report describes it in its header: the version for
// people to read, the architecture this process runs as, and the running
// applications with a bundle identifier, an array even when none runs.
#include <gtest/gtest.h>

#include <string>

#include "device/foundation_values.h"
#include "report/system_information.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"

namespace contract {
namespace {

using SystemInformationTest = ContractTest;

TEST_F(SystemInformationTest, TheVersionIsForPeopleToRead) {
    SCOPED_TRACE(onlyAMacCanSettle("the reference gives no format, only that the text is for people and not for "
                                   "parsing; that it begins with \"Version \", as the simulated Mac's does, is not "
                                   "documented"));
    const mac::NSStringRef version = mac::operatingSystemVersionString(mac::processInfo());
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(mac::hasPrefix(version, mac::constantString("Version "))) << codeUnits(characters(version));
}

TEST_F(SystemInformationTest, TheProcessRunsAsOneOfTheTwoArchitectures) {
    const mac::NSInteger architecture = mac::executableArchitecture(mac::currentApplication());
    EXPECT_TRUE(architecture == mac::NSBundleExecutableArchitectureARM64 ||
                architecture == mac::NSBundleExecutableArchitectureX86_64)
        << std::hex << architecture;
}

TEST_F(SystemInformationTest, AnApplicationThatDoesNotRunIsAnEmptyArray) {
    const mac::NSArrayRef running =
        mac::runningApplicationsWithBundleIdentifier(mac::constantString("org.halvorin.contract-tests.not-an-app"));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(mac::CFGetTypeID(running), mac::CFArrayGetTypeID());
    EXPECT_EQ(mac::count(running), 0u);
}

}  // namespace
}  // namespace contract
