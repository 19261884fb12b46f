// What every case of the platform contract shares: a pool for what the
// platform autoreleases, and the mark of a case that only a Mac can settle.
//
// The suite is written against the seam's `mac` headers and
// contract_services.h alone, and is built once against each platform layer:
// a failure on the simulated platform is a fault of the simulator, and one on
// a Mac is a place where the simulator (and the suite's expectation with it)
// must follow the real frameworks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/pool_per_test.h"

namespace contract {

// Everything a case's platform calls autorelease goes when it ends.
using ContractTest = halvorin::testing::PoolPerTest<>;

// A case whose expectation no documentation states: the simulator claims it,
// and only a run on a Mac can confirm it. Traced into every failure of the
// scope, and recorded in the test's XML report.
inline std::string onlyAMacCanSettle(const char* why) {
    ::testing::Test::RecordProperty("only_a_mac_can_settle", why);
    return std::string("only a Mac can settle this case: ") + why;
}

// A case as its table row names it, with the mark when it has one.
inline std::string caseNote(const char* name, const char* onlyAMac) {
    return onlyAMac == nullptr ? std::string(name) : std::string(name) + "; " + onlyAMacCanSettle(onlyAMac);
}

// UTF-16 text as its code units, for failure messages: "U+0069 U+0307".
inline std::string codeUnits(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(unit));
        out += out.empty() ? "" : " ";
        out += buffer;
    }
    return out.empty() ? "(empty)" : out;
}

}  // namespace contract
