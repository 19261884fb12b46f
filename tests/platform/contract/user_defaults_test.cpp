// The user defaults as the stored setting uses them: a boolean written and
// read back, an absent key, and values of other types read as a boolean;
// and another program's view of the same domain, as halvorin-report reads
// the agent's stored setting, each value of the type it was written with.
// Everything happens in a domain of the suite's own, never the user's or the
// agent's, and the domain is removed before and after.
#include <gtest/gtest.h>

#include "agent/appkit_services.h"
#include "device/foundation_values.h"
#include "report/system_information.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"

namespace contract {
namespace {

constexpr const char* kDomain = "org.halvorin.contract-tests";

class UserDefaultsTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        removePersistentDomainForName(kDomain);
        defaults_ = mac::Strong<mac::NSUserDefaultsRef>::adopt(newUserDefaultsWithSuiteName(kDomain));
        ASSERT_TRUE(defaults_) << "no defaults for the domain " << kDomain;
    }
    void TearDown() override {
        defaults_.reset();
        removePersistentDomainForName(kDomain);
        ContractTest::TearDown();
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

TEST_F(UserDefaultsTest, PreferencesHandBackEachValueAsItWasWritten) {
    SCOPED_TRACE(onlyAMacCanSettle("that a suite's writes reach CFPreferencesCopyAppValue for that domain at once, "
                                   "in the same process, is not documented"));
    const mac::NSStringRef domain = mac::constantString(kDomain);
    const mac::NSStringRef flag = mac::constantString("flag");
    const mac::NSStringRef count = mac::constantString("count");
    const mac::NSStringRef word = mac::constantString("word");
    EXPECT_EQ(mac::CFPreferencesCopyAppValue(flag, domain), nullptr);  // absent
    mac::setBool(defaults(), true, flag);
    setIntegerForKey(defaults(), 7, count);
    setObjectForKey(defaults(), mac::constantString("YES"), word);

    const mac::Strong<mac::CFTypeRef> storedFlag = mac::Strong<mac::CFTypeRef>::adopt(mac::CFPreferencesCopyAppValue(flag, domain));
    ASSERT_TRUE(storedFlag);
    EXPECT_EQ(mac::CFGetTypeID(storedFlag.get()), mac::CFBooleanGetTypeID());
    EXPECT_EQ(mac::longLongValue(static_cast<mac::NSNumberRef>(storedFlag.get())), 1);

    const mac::Strong<mac::CFTypeRef> storedCount = mac::Strong<mac::CFTypeRef>::adopt(mac::CFPreferencesCopyAppValue(count, domain));
    ASSERT_TRUE(storedCount);
    EXPECT_TRUE(mac::isKindOfNSNumber(storedCount.get()));
    EXPECT_NE(mac::CFGetTypeID(storedCount.get()), mac::CFBooleanGetTypeID());
    EXPECT_EQ(mac::longLongValue(static_cast<mac::NSNumberRef>(storedCount.get())), 7);

    const mac::Strong<mac::CFTypeRef> storedWord = mac::Strong<mac::CFTypeRef>::adopt(mac::CFPreferencesCopyAppValue(word, domain));
    ASSERT_TRUE(storedWord);
    EXPECT_TRUE(mac::isKindOfNSString(storedWord.get()));
    EXPECT_TRUE(mac::isEqualToString(static_cast<mac::NSStringRef>(storedWord.get()), mac::constantString("YES")));
}

}  // namespace
}  // namespace contract
