#include "device/recognition_reasons.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "device/cadmouse_rules.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Change {
    std::string key;
    std::optional<sim::PropertyValue> value;
};
Change set(std::string key, sim::PropertyValue value) { return {std::move(key), std::move(value)}; }
Change absent(std::string key) { return {std::move(key), std::nullopt}; }

sim::PropertyList changed(sim::PropertyList properties, const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        std::erase_if(properties, [&](const auto& entry) { return entry.first == change.key; });
        if (change.value) {
            properties.emplace_back(change.key, *change.value);
        }
    }
    return properties;
}

struct Verdict {
    bool matches = false;
    std::optional<UnmetCadMouseRule> unmet;
};

class RecognitionReasonsTest : public MachineTest {
protected:
    // The decision and the reason for one dictionary, each in a pool of its
    // own, and nothing left alive after them.
    static Verdict judge(const sim::PropertyList& properties) {
        mac::CFDictionaryRef dictionary = sim::newPropertyDictionary(properties);
        Verdict verdict;
        {
            mac::AutoreleasePool pool;
            verdict.matches = matchesCadMouseProperties(dictionary);
        }
        {
            mac::AutoreleasePool pool;
            verdict.unmet = firstUnmetCadMouseRule(dictionary);
        }
        mac::CFRelease(dictionary);
        expectNothingHeld();
        return verdict;
    }
};

TEST_F(RecognitionReasonsTest, EachRuleSaysWhyInTheRulesOrder) {
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::optional<CadMouseRule> rule;  // none: recognised
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"the base case", {}, std::nullopt, ""},
        {"the maker's name in front of the product", {set("Product", "3Dconnexion CadMouse Pro Wireless")},
         std::nullopt, ""},
        {"another maker", {set("Manufacturer", "Logitech")}, CadMouseRule::maker,
         "Manufacturer is \"Logitech\", not 3Dconnexion"},
        {"a keyboard", {set("PrimaryUsage", 6)}, CadMouseRule::usageIsMouse, "PrimaryUsage is 6 (a keyboard), not 2 (a mouse)"},
        {"no transport", {absent("Transport")}, CadMouseRule::transportIsText, "Transport is missing"},
        {"a number stored as text", {set("PrimaryUsagePage", "1")}, CadMouseRule::usagePageIsNumber,
         "PrimaryUsagePage is the text \"1\", not a number"},
        {"data for a string", {set("Product", sim::PropertyValue::data({'C', 'a', 'd', 'M', 'o', 'u', 's', 'e', 0}))},
         CadMouseRule::productIsText, "Product is data (the bytes of \"CadMouse\"), not text"},
        {"bytes that are no text", {set("Manufacturer", sim::PropertyValue::data({0x03, 0xFF}))},
         CadMouseRule::manufacturerIsText, "Manufacturer is data (2 bytes), not text"},
        {"a number for the manufacturer", {set("Manufacturer", 1133)}, CadMouseRule::manufacturerIsText,
         "Manufacturer is the number 1133, not text"},
        {"true for the usage page, which counts as 1", {set("PrimaryUsagePage", true)}, std::nullopt, ""},
        {"false for the usage page", {set("PrimaryUsagePage", false)}, CadMouseRule::usagePageIsGenericDesktop,
         "PrimaryUsagePage is the boolean false, read as 0, not 1 (Generic Desktop)"},
        {"a fraction for the usage", {set("PrimaryUsage", 1.5)}, CadMouseRule::usageIsMouse,
         "PrimaryUsage is 1.5, read as 1 (a pointer), not 2 (a mouse)"},
        {"a fraction that reads as the mouse", {set("PrimaryUsage", 2.75)}, std::nullopt, ""},
        {"no whole value", {set("PrimaryUsage", kNaN)}, CadMouseRule::usageIsMouse,
         "PrimaryUsage is nan, which is no 32-bit whole number, not 2 (a mouse)"},
        {"beyond 32 bits", {set("PrimaryUsagePage", 4294967297LL)}, CadMouseRule::usagePageIsGenericDesktop,
         "PrimaryUsagePage is 4294967297, which is no 32-bit whole number, not 1 (Generic Desktop)"},
        {"the consumer page", {set("PrimaryUsagePage", 12)}, CadMouseRule::usagePageIsGenericDesktop,
         "PrimaryUsagePage is 12 (Consumer), not 1 (Generic Desktop)"},
        {"a vendor's page", {set("PrimaryUsagePage", 0xFF00)}, CadMouseRule::usagePageIsGenericDesktop,
         "PrimaryUsagePage is 65280 (vendor-defined), not 1 (Generic Desktop)"},
        {"a SpaceMouse", {set("Product", "SpaceMouse Compact"), set("PrimaryUsage", 8)}, CadMouseRule::usageIsMouse,
         "PrimaryUsage is 8 (a multi-axis controller), not 2 (a mouse)"},
        {"a name joined to CadMouse", {set("Product", "CadMouseX")}, CadMouseRule::product,
         "Product is \"CadMouseX\", not CadMouse or a name that begins \"CadMouse \""},
        {"two spaces after the maker's name", {set("Product", "3Dconnexion  CadMouse")}, CadMouseRule::product,
         "Product is \"3Dconnexion  CadMouse\": after the maker's name it reads \" cadmouse\", not CadMouse or a "
         "name that begins \"CadMouse \""},
        {"Bluetooth LE", {set("Transport", "Bluetooth LE")}, CadMouseRule::transport,
         "Transport is \"Bluetooth LE\", not USB, Bluetooth or Bluetooth Low Energy"},
        {"an invisible character inside the maker's name", {set("Manufacturer", "3D\u2060connexion")},
         CadMouseRule::maker, "Manufacturer is \"3D\\u{2060}connexion\", not 3Dconnexion"},
        // The first failing rule, when several fail: the kinds of the
        // strings first, then those of the numbers, their values, and the
        // strings' own rules.
        {"everything wrong", {set("Manufacturer", "Apple"), absent("Product"), set("PrimaryUsage", "2")},
         CadMouseRule::productIsText, "Product is missing"},
        {"usages and names wrong", {set("Manufacturer", "Apple"), set("PrimaryUsagePage", 13), set("PrimaryUsage", 6)},
         CadMouseRule::usagePageIsGenericDesktop, "PrimaryUsagePage is 13 (Digitizers), not 1 (Generic Desktop)"},
        {"all three names wrong", {set("Manufacturer", "Apple"), set("Product", "Mouse"), set("Transport", "SPI")},
         CadMouseRule::maker, "Manufacturer is \"Apple\", not 3Dconnexion"},
        {"product and transport wrong", {set("Product", "Mouse"), set("Transport", "SPI")}, CadMouseRule::product,
         "Product is \"Mouse\", not CadMouse or a name that begins \"CadMouse \""},
        {"the usage as text after a missing page", {absent("PrimaryUsagePage"), set("PrimaryUsage", "2")},
         CadMouseRule::usagePageIsNumber, "PrimaryUsagePage is missing"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Verdict verdict = judge(changed(cadMouse(), row.changes));
        // No reason exactly when the decision accepts.
        EXPECT_EQ(verdict.matches, !verdict.unmet.has_value());
        ASSERT_EQ(verdict.unmet.has_value(), row.rule.has_value());
        if (!row.rule) {
            continue;
        }
        EXPECT_EQ(verdict.unmet->rule, *row.rule);
        EXPECT_EQ(verdict.unmet->reason, row.reason);
    }
}

TEST_F(RecognitionReasonsTest, ABooleanIsNamedAndReadAsItsNumber) {
    const Verdict verdict = judge(changed(cadMouse(), {set("PrimaryUsagePage", true), set("PrimaryUsage", true)}));
    ASSERT_TRUE(verdict.unmet);
    EXPECT_EQ(verdict.unmet->reason, "PrimaryUsage is the boolean true, read as 1 (a pointer), not 2 (a mouse)");
}

// Values the scenario language cannot make: text of UTF-16 that is not
// well-formed, and an array.
TEST_F(RecognitionReasonsTest, ValuesBeyondTheScenarioLanguage) {
    mac::CFDictionaryRef dictionary = sim::newPropertyDictionary(cadMouse());
    sim::Dictionary* properties = sim::dictionaryFrom(dictionary);
    auto* unpaired = new sim::String(std::u16string(u"CadMouse ") + char16_t{0xD800});
    properties->set("Product", unpaired);
    unpaired->release();
    auto* list = new sim::Array;
    properties->set("Transport", list);
    list->release();
    {
        mac::AutoreleasePool pool;
        const std::optional<UnmetCadMouseRule> unmet = firstUnmetCadMouseRule(dictionary);
        ASSERT_TRUE(unmet);
        EXPECT_EQ(unmet->reason, "Transport is an array, not text");
        sim::String* usb = sim::newString("USB");
        properties->set("Transport", usb);
        usb->release();
        EXPECT_TRUE(matchesCadMouseProperties(dictionary)) << "an unpaired surrogate after the space is still a name";
        EXPECT_FALSE(firstUnmetCadMouseRule(dictionary));
    }
    mac::CFRelease(dictionary);
    expectNothingHeld();
}

TEST(SenderOutOfReach, SaysHowDeepAndHowFarTheLookupClimbs) {
    EXPECT_EQ(senderOutOfReachReason(12), "its events come from 12 levels below the HID device, and the lookup climbs at most 11");
}

}  // namespace
}  // namespace halvorin::testing
