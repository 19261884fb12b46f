#include "report/field_report.h"

#include <algorithm>
#include <map>
#include <utility>
#include <string_view>

#include "agent/agent_main.h"
#include "agent/user_texts.h"
#include "device/cadmouse_rules.h"
#include "device/foundation_values.h"
#include "device/property_text.h"
#include "device/recognition_reasons.h"
#include "device/sender_device_lookup.h"
#include "report/hid_device_survey.h"
#include "report/scenario_writing.h"
#include "report/system_information.h"

namespace halvorin::report {

namespace {

mac::NSObjectRef property(const SurveyedDevice& device, const char* key) {
    return device.properties ? mac::objectForKey(device.properties.get(), mac::constantString(key)) : nullptr;
}

// The string's text, trimmed as the rules trim, lower-cased and without its
// spaces, as code units.
std::u16string foldedText(mac::NSStringRef text) {
    const mac::NSStringRef folded = mac::stringByReplacingOccurrencesOfString(
        mac::lowercaseString(mac::stringByTrimmingCharactersInSet(text, mac::whitespaceAndNewlineCharacterSet())),
        mac::constantString(" "), mac::constantString(""));
    std::u16string units;
    for (mac::NSUInteger at = 0; at < mac::length(folded); ++at) {
        units.push_back(static_cast<char16_t>(mac::characterAtIndex(folded, at)));
    }
    return units;
}

// Whether a name mentions the maker or the CadMouse, in any case, with or
// without spaces, as text or as the bytes of text (ASCII, or UTF-16 with
// its zero bytes).
bool namesMakerOrCadMouse(mac::NSObjectRef value) {
    std::u16string folded;
    if (mac::isKindOfNSString(value)) {
        folded = foldedText(static_cast<mac::NSStringRef>(value));
    } else if (value != nullptr && mac::CFGetTypeID(value) == mac::CFDataGetTypeID()) {
        const auto* data = static_cast<mac::CFDataRef>(value);
        const std::uint8_t* bytes = mac::CFDataGetBytePtr(data);
        for (mac::CFIndex i = 0; i < mac::CFDataGetLength(data); ++i) {
            const std::uint8_t byte = bytes[i];
            if (byte != 0 && byte != ' ') {
                folded.push_back(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            }
        }
    }
    return folded.find(u"3dconnexion") != std::u16string::npos || folded.find(u"cadmouse") != std::u16string::npos;
}

// Whether the device says it is a Generic Desktop device (a mouse, a
// trackpad, a keyboard): page 1 as a number, or as text.
bool isGenericDesktop(mac::NSObjectRef page) {
    if (mac::isKindOfNSNumber(page)) {
        return int32ValueOf(static_cast<mac::NSNumberRef>(page)) == 1;
    }
    return mac::isKindOfNSString(page) && foldedText(static_cast<mac::NSStringRef>(page)) == u"1";
}

bool belongsInReport(const SurveyedDevice& device) {
    return isGenericDesktop(property(device, "PrimaryUsagePage")) ||
           namesMakerOrCadMouse(property(device, "Manufacturer")) || namesMakerOrCadMouse(property(device, "Product"));
}

// Free text from the system (its version) as a comment may hold it: ASCII,
// with everything else escaped.
std::string commentText(mac::NSStringRef text) {
    if (text == nullptr) {
        return "unknown";
    }
    const std::string quoted = quotedText(text).text;
    return quoted.substr(1, quoted.size() - 2);
}

std::string architectureName(mac::NSInteger architecture) {
    switch (architecture) {
    case mac::NSBundleExecutableArchitectureARM64: return "arm64";
    case mac::NSBundleExecutableArchitectureX86_64: return "x86_64";
    default: return "an architecture numbered " + std::to_string(architecture);
    }
}

// The user's choice, under the agent's own key in its own domain.
std::string storedSettingText() {
    const mac::NSStringRef key = userTexts().remappingDisabledKey;
    const mac::Strong<mac::CFTypeRef> stored = mac::Strong<mac::CFTypeRef>::adopt(
        mac::CFPreferencesCopyAppValue(key, mac::constantString(kBundleIdentifier)));
    const std::string prefix = "# " + commentText(key) + ": ";
    if (!stored) {
        return prefix + "absent (remapping is on)";
    }
    if (isBooleanValue(stored.get())) {
        return mac::longLongValue(static_cast<mac::NSNumberRef>(stored.get())) != 0
                   ? prefix + "true (remapping is switched off in Halvorin's menu)"
                   : prefix + "false (remapping is on)";
    }
    return prefix + valueDescription(stored.get());
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The lines that say what the listening saw: one for each sender, in the
// order of its first press.
std::vector<std::string> listenedLines(const Listened& listened, const std::map<std::uint64_t, std::string>& names,
                                       const std::map<std::uint64_t, unsigned>& writtenDepths) {
    std::vector<std::string> lines;
    const std::string seconds = fractionText(listened.seconds);
    if (listened.refused) {
        lines.push_back("# Could not listen for right-button presses: macOS refused a listen-only event tap. To "
                        "listen, allow the terminal in System Settings > Privacy & Security > Input Monitoring.");
        return lines;
    }
    if (listened.presses.empty()) {
        lines.push_back("# Listened " + seconds + " s for right-button presses: none came.");
        return lines;
    }
    lines.push_back("# Listened " + seconds + " s for right-button presses: " +
                    plural(listened.presses.size(), "press", "presses") + ".");
    std::vector<HeardPress> order;
    std::map<std::pair<std::uint64_t, bool>, std::size_t> counts;
    for (const HeardPress& press : listened.presses) {
        if (counts[{press.sender, press.middle}]++ == 0) {
            order.push_back(press);
        }
    }
    if (std::any_of(order.begin(), order.end(), [](const HeardPress& press) { return press.middle; })) {
        lines.push_back("# A press Halvorin converts is heard as a middle-button press, and so is a mouse's own "
                        "middle button.");
    }
    for (const HeardPress& press : order) {
        const std::uint64_t sender = press.sender;
        const std::size_t count = counts[{press.sender, press.middle}];
        std::string line = "# " + (press.middle ? plural(count, "middle-button press", "middle-button presses")
                                                : plural(count, "press", "presses")) +
                           " from ";
        const SenderOwner owner = ownerOfSender(sender);
        if (sender == 0) {
            line += "no device: a program posted it";
        } else if (owner.found == SenderOwner::Found::noEntry) {
            line += "a sender that is no longer in the registry";
        } else if (owner.found == SenderOwner::Found::noHidDevice) {
            line += "a sender with no HID device within " + std::to_string(kDeepestWalk) + " levels above it";
        } else {
            line += "the sender " + plural(owner.depth, "level", "levels") + " below the HID device ";
            const auto named = names.find(owner.hidDevice);
            if (named == names.end()) {
                line += "of a device left out of this report";
            } else {
                line += "of " + named->second;
                const auto written = writtenDepths.find(owner.hidDevice);
                if (written != writtenDepths.end() && written->second != owner.depth) {
                    line += " (its device line has depth=" + std::to_string(written->second) + ")";
                }
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

FieldReport makeFieldReport(const ReportOptions& options) {
    mac::AutoreleasePool pool;
    FieldReport report;
    std::vector<std::string>& lines = report.lines;

    lines.push_back(kReportTitle);
    lines.push_back("# halvorin-sim FILE to see what Halvorin does with each of them.");
    lines.push_back("# Made by " + options.madeBy);
    lines.push_back("# macOS: " + commentText(mac::operatingSystemVersionString(mac::processInfo())) + ", " +
                    architectureName(mac::executableArchitecture(mac::currentApplication())));
    const bool running = mac::count(mac::runningApplicationsWithBundleIdentifier(mac::constantString(kBundleIdentifier))) != 0;
    lines.push_back(std::string("# Halvorin.app: ") + (running ? "running" : "not running"));
    lines.push_back(storedSettingText());
    lines.push_back("# The report holds only the properties written below, and no serial number, location or user "
                    "name.");

    const Survey survey = surveyHidDevices(options.stopAsked);
    if (survey.stopped) {
        report.stopped = true;
        return report;
    }
    DeviceNames taken;
    std::map<std::uint64_t, std::string> names;
    std::map<std::uint64_t, unsigned> writtenDepths;
    std::vector<std::string> deviceLines;
    for (const SurveyedDevice& device : survey.devices) {
        if (options.stopAsked && options.stopAsked()) {
            report.stopped = true;
            return report;
        }
        if (device.properties && !belongsInReport(device)) {
            ++report.leftOut;
            continue;
        }
        ReportedDevice reported;
        reported.hidDevice = device.id;
        // A Manufacturer that does not name the maker fails the maker's
        // rule, and then nothing of the Product but its kind counts. Unless
        // the Product names the maker or a CadMouse, which tells a reader
        // something of the device, its name (perhaps its owner's: "Anna's
        // Magic Mouse") stays on the Mac.
        const bool productLeftOut = device.properties && !namesMakerOrCadMouse(property(device, "Manufacturer")) &&
                                    !namesMakerOrCadMouse(property(device, "Product"));
        reported.name = productLeftOut ? makerAndKindName(property(device, "Manufacturer"),
                                                          property(device, "PrimaryUsagePage"),
                                                          property(device, "PrimaryUsage"), taken)
                                       : deviceName(property(device, "Product"), taken);
        names[device.id] = reported.name;
        if (!device.senders.empty()) {
            reported.depth = device.senders.front().depth;
        }

        // The agent's verdict, in its order: the lookup from the sender up
        // to the device, then the copy of its properties, then the rules.
        if (!reported.depth) {
            reported.reason = "nothing within " + std::to_string(kDeepestWalk) + " levels below it sends events";
        } else if (*reported.depth > static_cast<unsigned>(kSenderLookupMaxSteps)) {
            reported.reason = senderOutOfReachReason(*reported.depth);
        } else if (!device.properties) {
            reported.reason = "its properties cannot be read";
        } else if (const auto unmet = firstUnmetCadMouseRule(device.properties.get(), productLeftOut)) {
            reported.reason = unmet->reason;
        } else {
            reported.recognised = true;
        }

        deviceLines.emplace_back();
        deviceLines.push_back(reported.recognised ? kRecognisedVerdict : kNotRecognisedVerdict + reported.reason);
        std::string line = "device " + reported.name;
        for (const char* key : kReportedProperties) {
            const mac::NSObjectRef value = property(device, key);
            if (value == nullptr) {
                continue;
            }
            const WrittenProperty written = productLeftOut && std::string_view(key) == "Product"
                                                ? leftOutProductArgument(value)
                                                : propertyArgument(key, value);
            if (written.note) {
                deviceLines.push_back("# " + *written.note);
            }
            line += " " + written.argument;
        }
        if (reported.depth) {
            line += " depth=" + std::to_string(*reported.depth);
            writtenDepths[device.id] = *reported.depth;
            std::string others;
            for (std::size_t i = 1; i < device.senders.size(); ++i) {
                if (device.senders[i].depth != *reported.depth) {
                    others += (others.empty() ? "" : ", ") + std::to_string(device.senders[i].depth);
                }
            }
            if (!others.empty()) {
                deviceLines.push_back("# More of its events come from further below it, at depths " + others + ".");
            }
            deviceLines.push_back(line);
        } else {
            // A scenario plugs in a device with the sender of its events;
            // this one has none, and is kept for the reader alone.
            deviceLines.push_back("# " + line);
        }
        report.devices.push_back(std::move(reported));
    }

    if (options.listened) {
        lines.push_back("#");
        for (std::string& line : listenedLines(*options.listened, names, writtenDepths)) {
            lines.push_back(std::move(line));
        }
    }
    if (report.devices.empty()) {
        lines.emplace_back();
        lines.push_back("# No HID device of this Mac says it is a Generic Desktop device (PrimaryUsagePage 1) or "
                        "names 3Dconnexion or a CadMouse.");
    }
    lines.insert(lines.end(), deviceLines.begin(), deviceLines.end());
    lines.emplace_back();
    if (report.leftOut == 0) {
        lines.push_back("# Left out: no other HID device.");
    } else if (report.leftOut == 1) {
        lines.push_back("# Left out: 1 other HID device, which is not a Generic Desktop device (PrimaryUsagePage 1) "
                        "and names neither 3Dconnexion nor a CadMouse.");
    } else {
        lines.push_back("# Left out: " + std::to_string(report.leftOut) +
                        " other HID devices, which are not Generic Desktop devices (PrimaryUsagePage 1) and name "
                        "neither 3Dconnexion nor a CadMouse.");
    }

    lines.emplace_back();
    lines.push_back("# What the agent does with a press and a release of each device:");
    lines.push_back("trust on");
    lines.push_back("launch");
    for (const ReportedDevice& device : report.devices) {
        if (device.depth) {
            lines.push_back("down " + device.name);
            lines.push_back("up " + device.name);
        }
    }
    return report;
}

}  // namespace halvorin::report
