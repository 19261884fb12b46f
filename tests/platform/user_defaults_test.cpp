// The user defaults as the stored setting uses them: a boolean written and
// read back, an absent key, and values of other types read as a boolean.
// Everything happens in a domain of the suite's own, never the user's or the
// agent's, and the domain is removed before and after.
#include <gtest/gtest.h>

#include "agent/appkit_services.h"
#include "tests/platform/contract_services.h"
#include "tests/platform/contract_test.h"

namespace contract {
namespace {

constexpr const char* kDomain = "org.halvorin.contract-tests";

class UserDefaultsTest : public ContractTest {
protected:
    void SetUp() override {
        removePersistentDomainForName(kDomain);
        defaults_ = mac::Strong<mac::NSUserDefaultsRef>::adopt(newUserDefaultsWithSuiteName(kDomain));
        ASSERT_TRUE(defaults_) << "no defaults for the domain " << kDomain;
    }
    void TearDown() override {
        defaults_.reset();
        removePersistentDomainForName(kDomain);
    }

    mac::NSUserDefaultsRef defaults() const { return defaults_.get(); }

private:
    mac::Strong<mac::NSUserDefaultsRef> defaults_;
};

TEST_F(UserDefaultsTest, ABooleanIsWrittenAndReadBack) {
    const mac::NSStringRef key = mac::constantString("remappingDisabled");
    EXPECT_FALSE(mac::boolForKey(defaults(), key));  // absent reads false
    mac::setBool(defaults(), true, key);
    EXPECT_TRUE(mac::boolForKey(defaults(), key));
    mac::setBool(defaults(), false, key);
    EXPECT_FALSE(mac::boolForKey(defaults(), key));
}

// A value another program wrote with another type (`defaults write` stores
// a string unless told otherwise). The reference: the numbers 1 and 1.0 and
// the strings "true", "YES" and "1" read true. The header: a number reads
// false only when it is 0; a string reads true for "YES" and "1", and false
// for "NO", "0" and any other text.
TEST_F(UserDefaultsTest, OtherTypesReadAsABoolean) {
    struct Case {
        const char* name;
        void (*write)(mac::NSUserDefaultsRef defaults, mac::NSStringRef key);
        bool reads;
        const char* onlyAMac;
    };
    const Case cases[] = {
        {"integer 1", [](auto d, auto k) { setIntegerForKey(d, 1, k); }, true, nullptr},
        {"integer 0", [](auto d, auto k) { setIntegerForKey(d, 0, k); }, false, nullptr},
        {"integer 2", [](auto d, auto k) { setIntegerForKey(d, 2, k); }, true, nullptr},
        {"double 1.0", [](auto d, auto k) { setDoubleForKey(d, 1.0, k); }, true, nullptr},
        {"double 0.0", [](auto d, auto k) { setDoubleForKey(d, 0.0, k); }, false, nullptr},
        {"the string YES", [](auto d, auto k) { setObjectForKey(d, mac::constantString("YES"), k); }, true, nullptr},
        {"the string 1", [](auto d, auto k) { setObjectForKey(d, mac::constantString("1"), k); }, true, nullptr},
        {"the string NO", [](auto d, auto k) { setObjectForKey(d, mac::constantString("NO"), k); }, false, nullptr},
        {"the string 0", [](auto d, auto k) { setObjectForKey(d, mac::constantString("0"), k); }, false, nullptr},
        {"another string", [](auto d, auto k) { setObjectForKey(d, mac::constantString("maybe"), k); }, false,
         nullptr},
        {"the string true", [](auto d, auto k) { setObjectForKey(d, mac::constantString("true"), k); }, true,
         "the reference names \"true\" among the true strings; the header names only \"YES\" and \"1\""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(caseNote(row.name, row.onlyAMac));
        const mac::NSStringRef key = mac::constantString("setting");
        row.write(defaults(), key);
        EXPECT_EQ(mac::boolForKey(defaults(), key), row.reads);
    }
}

}  // namespace
}  // namespace contract
