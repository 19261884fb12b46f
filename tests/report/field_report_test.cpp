// The report of a simulated Mac, piece by piece: which devices it holds,
// their names, how it writes what a scenario cannot hold, registries whose
// HID devices have no sender of their own or more than one, properties that
// cannot be read, the stored setting; and that it leaves nothing behind.
#include "report/field_report.h"
#include "report/scenario_writing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "device/property_text.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/property_values.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/plug_test_device.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

using report::FieldReport;
using report::makeFieldReport;

class FieldReportTest : public MachineTest {
protected:
    static std::uint64_t plug(sim::PropertyList properties, int depth = 2) {
        return plugTestDevice(std::move(properties), depth);
    }
    static std::uint64_t enter(std::vector<std::string> classes, std::uint64_t parent, sim::PropertyList properties = {}) {
        std::string error;
        const std::uint64_t id = sim::addMachineEntry({0, std::move(classes), parent, std::move(properties)}, &error);
        EXPECT_NE(id, 0u) << error;
        return id;
    }
    static FieldReport reported() {
        report::ReportOptions options;
        options.madeBy = "the test";
        FieldReport report = makeFieldReport(options);
        expectNothingHeld();
        return report;
    }
    static bool has(const FieldReport& report, const std::string& line) {
        return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
    }
    static std::string text(const FieldReport& report) {
        std::string all;
        for (const std::string& line : report.lines) all += line + "\n";
        return all;
    }
};

const std::vector<std::string> kHidDevice = {"IOHIDDevice", "IOService", "IORegistryEntry"};
const std::vector<std::string> kNub = {"IOService", "IORegistryEntry"};
const std::vector<std::string> kEventService = {"IOHIDEventService", "IOService", "IORegistryEntry"};

sim::PropertyList with(sim::PropertyList properties, const std::string& key, sim::PropertyValue value) {
    std::erase_if(properties, [&](const auto& entry) { return entry.first == key; });
    properties.emplace_back(key, std::move(value));
    return properties;
}

TEST_F(FieldReportTest, HoldsGenericDesktopDevicesAndThoseThatNameTheMakerAndCountsTheRest) {
    plug(cadMouse());
    plug(with(otherMakersMouse(), "PrimaryUsagePage", "1"));  // page 1 as text
    plug(trackpad());                                       // a digitizer: left out
    plug(with(with(trackpad(), "Product", sim::PropertyValue::data({'C', 'A', 'D', 'M', 'O', 'U', 'S', 'E'})),
              "Manufacturer", "Someone"));
    // As bytes, the Product's spaces are passed over as they are in text.
    plug(with(with(trackpad(), "Product", sim::PropertyValue::data({'C', 'a', 'd', ' ', 'M', 'o', 'u', 's', 'e'})),
              "Manufacturer", "Someone"));
    plug(with(with(trackpad(), "Manufacturer", "3D connexion"), "Product", "Puck"));
    plug(with(otherMakersMouse(), "PrimaryUsagePage", 12));  // consumer controls: left out
    const FieldReport report = reported();
    std::vector<std::string> names;
    for (const auto& device : report.devices) names.push_back(device.name);
    // Logitech's mouse is named by its maker and kind (a device: its page
    // is text), its Product left out.
    EXPECT_EQ(names, (std::vector<std::string>{"CadMouse", "Logitech-device", "CADMOUSE", "Cad-Mouse", "Puck"}));
    EXPECT_EQ(report.leftOut, 2u);
    EXPECT_TRUE(has(report, "# Left out: 2 other HID devices, which are not Generic Desktop devices (PrimaryUsagePage "
                            "1) and name neither 3Dconnexion nor a CadMouse."))
        << text(report);
}

TEST_F(FieldReportTest, NamesComeFromTheProductAndAreUnique) {
    plug(cadMouse());
    plug(cadMouse());
    plug(cadMouseProWireless());
    plug(with(cadMouse(), "Product", "  \u00C9l\u00E9gant / Maus  "));
    plug(with(cadMouse(), "Product", 7));
    plug(with(cadMouse(), "Product", "---"));
    plug(with(cadMouse(), "Product", "3Dconnexion"));
    plug(with(cadMouse(), "Product", "4D Mouse"));
    // Cut at 40 characters, the longest a name made from a product is.
    plug(with(cadMouse(), "Product", std::string(39, 'c') + "de" + std::string(20, 'f')));
    const FieldReport report = reported();
    std::vector<std::string> names;
    for (const auto& device : report.devices) names.push_back(device.name);
    EXPECT_EQ(names, (std::vector<std::string>{"CadMouse", "CadMouse-2", "CadMouse-Pro-Wireless",
                                               "l-gant-Maus", "device", "device-2", "_3Dconnexion",
                                               "_4D-Mouse", std::string(39, 'c') + "d"}));
}

// Another maker's product name may be its owner's, and counts for nothing
// but its kind: the report writes a placeholder of that kind, and names the
// device by its maker and kind.
TEST_F(FieldReportTest, AnotherMakersProductIsLeftOutAndTheDeviceNamedByItsMakerAndKind) {
    plug(with(with(otherMakersMouse(), "Manufacturer", "Apple Inc."), "Product", "Anna\u2019s Magic Mouse"));
    plug(with(with(otherMakersMouse(), "Product", "Dora's keyboard"), "PrimaryUsage", 6));
    plug(with(otherMakersMouse(), "Product", sim::PropertyValue::data({'E', 'm', 'i', 'l'})));
    plug(with(otherMakersMouse(), "Product", 7));
    const FieldReport report = reported();
    std::vector<std::string> names;
    for (const auto& device : report.devices) names.push_back(device.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Apple-Inc-mouse", "Logitech-keyboard", "Logitech-mouse",
                                               "Logitech-mouse-2"}));
    const std::string all = text(report);
    EXPECT_NE(all.find("\n# not recognised: Manufacturer is \"Apple Inc.\", not 3Dconnexion\n"
                       "# Product left out: Halvorin judges another maker's device without it, and text stands in its "
                       "place\n"
                       "device Apple-Inc-mouse Manufacturer=\"Apple Inc.\" Product=\"(left out)\" Transport=\"USB\" "
                       "PrimaryUsagePage=1 PrimaryUsage=2 depth=2\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\n# not recognised: Product is data (its bytes left out of this report), not text\n"
                       "# Product left out: Halvorin judges another maker's device without it, and data stands in its "
                       "place\n"
                       "device Logitech-mouse Manufacturer=\"Logitech\" Product=data:286C656674206F757429 "),
              std::string::npos)
        << all;
    EXPECT_NE(all.find(" Product=7 "), std::string::npos) << all;
    for (const char* secret : {"Anna", "Dora", "Emil", "456D696C"}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " is in the report";
    }
}

TEST_F(FieldReportTest, EachDeviceHasItsVerdictThenItsLineThenAPressAndARelease) {
    plug(cadMouseProWireless(), 3);
    plug(cadMouse(), 12);
    plug(spaceMouse(), 0);
    const FieldReport report = reported();
    const std::string all = text(report);
    EXPECT_NE(all.find("\n# recognised as a CadMouse\n"
                       "device CadMouse-Pro-Wireless Manufacturer=\"3Dconnexion\" Product=\"3Dconnexion "
                       "CadMouse Pro Wireless\" Transport=\"Bluetooth Low Energy\" PrimaryUsagePage=1 PrimaryUsage=2 "
                       "depth=3\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\n# not recognised: its events come from 12 levels below the HID device, and the lookup "
                       "climbs at most 11\ndevice CadMouse "),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\n# not recognised: PrimaryUsage is 8 (a multi-axis controller), not 2 (a mouse)\n"
                       "device SpaceMouse-Wireless "),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\ntrust on\nlaunch\ndown CadMouse-Pro-Wireless\nup "
                       "CadMouse-Pro-Wireless\ndown CadMouse\nup CadMouse\ndown SpaceMouse-Wireless\nup "
                       "SpaceMouse-Wireless\n"),
              std::string::npos)
        << all;
    EXPECT_TRUE(report.lines.back() == "up SpaceMouse-Wireless");
}

TEST_F(FieldReportTest, WhatAScenarioCannotHoldIsWrittenAsItsLikeWithANote) {
    plug(with(cadMouse(), "PrimaryUsage", std::numeric_limits<double>::quiet_NaN()));
    plug(with(cadMouse(), "PrimaryUsagePage", -std::numeric_limits<double>::infinity()));
    const FieldReport report = reported();
    EXPECT_TRUE(has(report, "# not recognised: PrimaryUsage is nan, which is no 32-bit whole number, not 2 (a mouse)"));
    EXPECT_TRUE(has(report, "# PrimaryUsage is nan, which a scenario cannot write: written as 4294967296.0, which has "
                            "no 32-bit whole value either"));
    EXPECT_NE(text(report).find(" PrimaryUsage=4294967296.0 depth=2\n"), std::string::npos);
    EXPECT_NE(text(report).find(" PrimaryUsagePage=-4294967296.0 "), std::string::npos);
}

// A HID device with nothing below it that sends events, and one whose
// events come from below another HID device: the first has no sender of its
// own, the second is the sender's. One with senders at two depths keeps the
// nearer and says so.
TEST_F(FieldReportTest, SendersAreFoundBelowTheirOwnHidDeviceOnly) {
    const std::uint64_t root = enter({"IORegistryEntry"}, 0);
    const std::uint64_t outer = enter(kHidDevice, root, with(cadMouse(), "Product", "Outer"));
    const std::uint64_t inner = enter(kHidDevice, outer, with(cadMouse(), "Product", "Inner"));
    enter(kEventService, enter(kNub, inner));
    const std::uint64_t twice = enter(kHidDevice, root, with(cadMouse(), "Product", "Twice"));
    enter(kEventService, enter(kNub, enter(kNub, twice)));
    enter(kEventService, enter(kNub, twice));

    const FieldReport report = reported();
    ASSERT_EQ(report.devices.size(), 3u);
    EXPECT_EQ(report.devices[0].name, "Outer");
    EXPECT_FALSE(report.devices[0].depth.has_value());
    EXPECT_EQ(report.devices[0].reason, "nothing within 64 levels below it sends events");
    EXPECT_TRUE(has(report, "# device Outer Manufacturer=\"3Dconnexion\" Product=\"Outer\" Transport=\"USB\" "
                            "PrimaryUsagePage=1 PrimaryUsage=2"))
        << text(report);
    EXPECT_EQ(report.devices[1].depth, 2u);
    EXPECT_EQ(report.devices[2].depth, 2u);
    EXPECT_TRUE(has(report, "# More of its events come from further below it, at depths 3."));
    // Only the devices that send events are pressed.
    EXPECT_EQ(std::count_if(report.lines.begin(), report.lines.end(),
                            [](const std::string& line) { return line.starts_with("down "); }),
              2);
    EXPECT_FALSE(has(report, "down Outer"));
}

TEST_F(FieldReportTest, PropertiesThatCannotBeReadLeaveADeviceOfNoneThatIsNotRecognised) {
    plug(cadMouse());
    sim::setFault(sim::Fault::propertyCopy, true);
    const FieldReport report = reported();
    sim::setFault(sim::Fault::propertyCopy, false);
    ASSERT_EQ(report.devices.size(), 1u);
    EXPECT_TRUE(has(report, "# not recognised: its properties cannot be read"));
    EXPECT_TRUE(has(report, "device device depth=2"));
}

TEST_F(FieldReportTest, TheHeaderSaysWhatMadeItAndTheStoredSetting) {
    struct Case {
        std::optional<bool> stored;
        const char* line;
    };
    const Case cases[] = {
        {std::nullopt, "# remappingDisabled: absent (remapping is on)"},
        {true, "# remappingDisabled: true (remapping is switched off in Halvorin's menu)"},
        {false, "# remappingDisabled: false (remapping is on)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        sim::setDefault("remappingDisabled", row.stored);
        const FieldReport report = reported();
        EXPECT_TRUE(has(report, row.line)) << text(report);
        EXPECT_TRUE(has(report, "# Made by the test"));
        EXPECT_TRUE(has(report, "# macOS: Version 14.2 (simulated), arm64"));
        EXPECT_TRUE(has(report, "# Halvorin.app: not running"));
        EXPECT_TRUE(has(report, "# The report holds only the properties written below, and no serial number, "
                                "location or user name."));
    }
}

// Values a registry holds that no scenario can make: what a device line
// holds in their place.
TEST_F(FieldReportTest, EachKindOfValueIsWrittenAsItReadsBack) {
    struct Case {
        sim::Object* value;
        const char* argument;
        const char* note;
    };
    auto* array = new sim::Array;
    auto* dictionary = new sim::Dictionary;
    const Case cases[] = {
        {new sim::String(u"Cad\u00A0Mouse"), "Product=\"Cad\\u{A0}Mouse\"", nullptr},
        {new sim::String(std::u16string(u"Cad") + char16_t{0xDFFF}), "Product=\"Cad\\u{FFFD}\"",
         "Product holds an unpaired surrogate, which a scenario cannot write: written as U+FFFD"},
        {sim::Number::newInteger(-3), "Product=-3", nullptr},
        {sim::Number::newFloating(2.0), "Product=2.0", nullptr},
        {sim::Number::newBoolean(false), "Product=false", nullptr},
        {new sim::Data({0x00, 0xAB}), "Product=data:00AB", nullptr},
        {new sim::Data({}), "Product=data:", nullptr},
        {array, "Product=data:",
         "Product is an array, which a scenario cannot write: written as empty data, which the rules judge alike"},
        {dictionary, "Product=data:",
         "Product is a dictionary, which a scenario cannot write: written as empty data, which the rules judge alike"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.argument);
        const report::WrittenProperty written = report::propertyArgument("Product", row.value);
        EXPECT_EQ(written.argument, row.argument);
        EXPECT_EQ(written.note.value_or(""), row.note == nullptr ? "" : row.note);
        row.value->release();
    }
    expectNothingHeld();
}

// A value too long for a line, written as the rules read it: trimmed, a
// Transport without its spaces, cut after its first characters; data cut
// after its first bytes. (tests/report/round_trip_test.cpp replays them.)
TEST_F(FieldReportTest, AValueTooLongForALineIsWrittenAsTheRulesReadIt) {
    struct Case {
        const char* key;
        sim::Object* value;
        std::string argument;  // its beginning, when it ends in "..."
        const char* note;
    };
    const std::u16string spaces(300000, u' ');
    const std::u16string cjk(140000, u'\u4E2D');
    std::string escapes;
    for (std::size_t i = 0; i < report::kKeptOfALongValue; ++i) escapes += "\\u{4E2D}";
    std::string hex;
    for (std::size_t i = 0; i < report::kKeptOfALongValue; ++i) hex += "41";
    const Case cases[] = {
        {"Transport", new sim::String(u"U" + spaces + u"SB"), "Transport=\"USB\"",
         "Transport is 300003 characters long, too long for a line: written without its spaces, which the rules "
         "judge alike"},
        {"Transport", new sim::String(u"\t" + spaces + u"U" + spaces + u"SB"), "Transport=\"USB\"",
         "Transport is 600004 characters long, too long for a line: written without the white space around it, "
         "without its spaces, which the rules judge alike"},
        {"Manufacturer", new sim::String(u"3Dconnexion" + spaces), "Manufacturer=\"3Dconnexion\"",
         "Manufacturer is 300011 characters long, too long for a line: written without the white space around it, "
         "which the rules judge alike"},
        {"Product", new sim::String(cjk), "Product=\"" + escapes + "\\u{2026}\"",
         "Product is 140000 characters long, too long for a line: written as its first 4096 characters and U+2026, "
         "which the rules judge alike"},
        {"Product", new sim::Data(std::vector<std::uint8_t>(300000, 'A')), "Product=data:" + hex,
         "Product is 300000 bytes of data, too long for a line: written as its first 4096, which the rules judge "
         "alike (of data they look at its kind alone)"},
        // As long as a line allows: whole.
        {"Product", new sim::String(std::u16string(report::kLongestArgument - 10, u'x')),
         "Product=\"" + std::string(report::kLongestArgument - 10, 'x') + "\"", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.note == nullptr ? "whole" : row.note);
        const mac::AutoreleasePool pool;  // the trimmed text's
        const report::WrittenProperty written = report::propertyArgument(row.key, row.value);
        EXPECT_EQ(written.argument, row.argument);
        EXPECT_LE(written.argument.size(), report::kLongestArgument);
        EXPECT_EQ(written.note.value_or(""), row.note == nullptr ? "" : row.note);
        row.value->release();
    }
    expectNothingHeld();
}

// A reason quotes as much of a long value as a reader wants, and says how
// long it is.
TEST_F(FieldReportTest, AReasonShowsTheBeginningOfALongValueAndItsLength) {
    plug(with(cadMouse(), "Product", std::string(140000, 'x')));
    plug(with(cadMouse(), "Product", sim::PropertyValue::data(std::vector<std::uint8_t>(300000, 'A'))));
    const FieldReport report = reported();
    EXPECT_TRUE(has(report, "# not recognised: Product is \"" + std::string(kLongestShownCharacters, 'x') +
                                "\"... (140000 characters), not CadMouse or a name that begins \"CadMouse \""))
        << text(report).substr(0, 2000);
    EXPECT_TRUE(has(report, "# not recognised: Product is data (the bytes of \"" +
                                std::string(kLongestShownCharacters, 'A') + "\"..., 300000 bytes in all), not text"));
}

TEST_F(FieldReportTest, EveryLineIsPrintableAscii) {
    plug(with(with(cadMouse(), "Product", "Caf\u00E9\u200B\t\"x\"\\"), "Manufacturer", "\u3000\U0001F5B1"));
    for (const std::string& line : reported().lines) {
        for (char c : line) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
        }
    }
}

}  // namespace
}  // namespace halvorin::testing
