// The report's round trip on the simulated Mac: a machine of devices is
// reported (`report`), the report is stripped of its `report: ` prefix and
// run as a scenario of its own, and every device gets the same verdict from
// the replay's agent as from the original's. The machines come from the
// model test's device generator (its five devices at random depths,
// plugged, unplugged and plugged again) and from a generator of the values
// a registry may hold for the five properties, every kind of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <utility>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/sim/control/io_registry.h"
#include "report/field_report.h"
#include "report/listening.h"
#include "simulator/command_loop.h"
#include "simulator/command_source.h"
#include "simulator/machine/simulated_machine.h"
#include "simulator/messages.h"
#include "simulator/scenario/line_limit.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario/text_escape.h"
#include "simulator/scenario_runner.h"
#include "simulator/transcript_sink.h"
#include "tests/field/report_format.h"
#include "tests/model/agent_model.h"
#include "tests/model/step_generator.h"

namespace halvorin::testing {
namespace {

// Each command's transcript, in order.
using RunOutcome = std::vector<std::vector<std::string>>;
// A string as a scenario writes it.
std::string scenarioString(const std::string& text) { return simulator::scenario::quoted(text); }

// One device of a machine, as its scenario plugs it in.
struct Device {
    std::string name;
    std::string line;  // the whole `device` line
    // In the report: it has a HID device (not depth=none), and that says it
    // is a Generic Desktop device or names the maker or the CadMouse.
    bool reported = true;
    std::vector<std::string> secrets;  // what of it must never be reported
};

// Runs the scenario on a new machine; `afterwards` looks at the machine
// once it has run, before it goes.
RunOutcome run(const std::string& text, const std::function<void(const RunOutcome&)>& afterwards = {}) {
    auto read = simulator::scenario::readScenario("round-trip", text);
    if (auto* error = std::get_if<simulator::scenario::Diagnostic>(&read)) {
        ADD_FAILURE() << "does not read as a scenario: " << error->text() << "\n" << text;
        return {};
    }
    simulator::machine::SimulatedMachine machine(simulator::TimeMode::virtualTime);
    const simulator::scenario::Scenario& scenario = std::get<simulator::scenario::Scenario>(read);
    simulator::ScenarioCommands commands(scenario);
    simulator::CommandTranscripts transcripts;
    std::ostringstream out;
    std::ostringstream err;
    simulator::Messages messages(out, err);
    const simulator::LoopEnd end =
        simulator::CommandLoop(machine, simulator::TimeMode::virtualTime, transcripts, messages).run(commands);
    EXPECT_EQ(end.how, simulator::LoopEnd::How::finished) << err.str() << "\n" << text;
    RunOutcome outcome = std::move(transcripts.transcripts());
    EXPECT_EQ(outcome.size(), scenario.commands.size());
    if (afterwards) {
        afterwards(outcome);
    }
    return outcome;
}

// The sender on the application's line of a press.
std::uint64_t senderOf(const std::vector<std::string>& transcript) {
    for (const std::string& line : transcript) {
        const std::size_t at = line.find(" sender=");
        if (line.starts_with("app: ") && at != std::string::npos) {
            return std::stoull(line.substr(at + 8));
        }
    }
    ADD_FAILURE() << "the press reached no application";
    return 0;
}

// The registry entry ID of the HID device a sender's events come from, on
// the machine as it is: the entry `depth` steps up its chain.
std::uint64_t hidDeviceOf(std::uint64_t sender, const std::string& line) {
    // A line that gives no depth has the default one.
    const std::size_t at = line.find(" depth=");
    const unsigned depth = at == std::string::npos ? simulator::scenario::kDefaultDepth
                                                   : static_cast<unsigned>(std::stoul(line.substr(at + 7)));
    const std::vector<std::uint64_t> chain = sim::deviceChain(sender);
    EXPECT_GT(chain.size(), depth) << line;
    return chain.size() > depth ? chain[depth] : 0;
}

// The report a `report` command printed, as a scenario.
std::string reportText(const std::vector<std::string>& transcript) {
    std::string text;
    for (const std::string& line : transcript) {
        EXPECT_TRUE(line == "report:" || line.starts_with("report: ")) << line;
        text += line.size() > 8 ? line.substr(8) : "";
        text += '\n';
    }
    return text;
}

// Whether the agent turned the press it saw into a middle button, from the
// transcript of a `down`.
bool converted(const std::vector<std::string>& transcript) {
    for (const std::string& line : transcript) {
        if (line.starts_with("app: other-mouse-down button=2")) return true;
        if (line.starts_with("app: right-mouse-down")) return false;
    }
    ADD_FAILURE() << "the press reached no application";
    return false;
}

struct Reported {
    std::string name;
    bool recognised = false;
};

// The report's devices that have a device line, in order, with the verdict
// each comment gives, read as the field reports' corpus reads a report a
// user attached (tests/field/report_format.h): every report is one.
std::vector<Reported> reportedDevices(const std::string& report) {
    std::vector<Reported> devices;
    auto read = simulator::scenario::readScenario("report", report);
    if (const auto* error = std::get_if<simulator::scenario::Diagnostic>(&read)) {
        ADD_FAILURE() << "the report does not read as a scenario: " << error->text();
        return devices;
    }
    auto shape = field::readReportShape(std::get<simulator::scenario::Scenario>(read));
    if (const auto* error = std::get_if<simulator::scenario::Diagnostic>(&shape)) {
        ADD_FAILURE() << "the report is not one the field reports' corpus reads: " << error->text();
        return devices;
    }
    for (const field::ReportedDevice& device : std::get<field::ReportShape>(shape).devices) {
        if (device.replayed) devices.push_back({device.name, device.recognised});
    }
    return devices;
}

// How many devices of the machines were recognised and how many not, so that
// a test can tell it saw both.
struct Tally {
    std::size_t recognised = 0;
    std::size_t notRecognised = 0;
};

// Reports the machine, replays the report, and holds every device's
// verdicts to each other: the original agent's, the report's comment, the
// replayed agent's.
void checkRoundTrip(const std::vector<Device>& machine, const std::string& history, Tally& tally) {
    std::string original = history + "report\nreport\ntrust on\nlaunch\n";
    for (const Device& device : machine) {
        original += "down " + device.name + "\nup " + device.name + "\n";
    }
    SCOPED_TRACE("the machine:\n" + original);
    // The report lists the devices it holds in the order of their HID
    // devices' registry IDs: those of the devices it should hold, in order.
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    const RunOutcome first = run(original, [&](const RunOutcome& outcome) {
        const std::size_t firstPress = outcome.size() - 2 * machine.size();
        for (std::size_t i = 0; i < machine.size(); ++i) {
            if (machine[i].reported) {
                order.emplace_back(hidDeviceOf(senderOf(outcome[firstPress + 2 * i]), machine[i].line), i);
            }
        }
    });
    std::sort(order.begin(), order.end());
    const std::size_t reportAt = first.size() - 4 - 2 * machine.size();
    ASSERT_GE(first.size(), 4 + 2 * machine.size());
    const std::string report = reportText(first[reportAt]);
    SCOPED_TRACE("its report:\n" + report);
    // The same machine reported twice, and the same history on a new
    // machine: the same report.
    EXPECT_EQ(reportText(first[reportAt + 1]), report);
    EXPECT_EQ(reportText(run(original)[reportAt]), report);

    for (const Device& device : machine) {
        for (const std::string& secret : device.secrets) {
            EXPECT_EQ(report.find(secret), std::string::npos) << secret << " is in the report";
        }
    }

    const std::vector<Reported> reported = reportedDevices(report);
    ASSERT_EQ(reported.size(), order.size());
    const RunOutcome replay = run(report);
    ASSERT_GE(replay.size(), 2 * reported.size()) << "the report does not replay";
    // What it left out, it counts.
    std::size_t leftOut = 0;
    for (const Device& device : machine) {
        leftOut += device.reported || device.line.find("depth=none") != std::string::npos ? 0 : 1;
    }
    EXPECT_NE(report.find(leftOut == 0 ? std::string("# Left out: no other HID device.")
                                       : "# Left out: " + std::to_string(leftOut) + " other HID device"),
              std::string::npos);
    // The report's commands: its device lines, trust, launch, then a press
    // and a release of each device in its order.
    const std::size_t firstPress = replay.size() - 2 * reported.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t index = order[i].second;
        SCOPED_TRACE(machine[index].line + " reported as " + reported[i].name);
        const bool originalVerdict = converted(first[reportAt + 4 + 2 * index]);
        ++(originalVerdict ? tally.recognised : tally.notRecognised);
        EXPECT_EQ(reported[i].recognised, originalVerdict);
        EXPECT_EQ(converted(replay[firstPress + 2 * i]), originalVerdict);
    }
}

// --- Machines of the model's devices --------------------------------------------

TEST(ReportRoundTrip, MachinesOfTheModelsDevices) {
    Tally tally;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StepGenerator generator(seed);
        AgentModel model;
        std::vector<Step> steps = generator.opening();
        for (const Step& step : steps) model.apply(step);
        // Devices come and go as the model has them do, with fresh IDs.
        for (int i = 0; i < 300; ++i) {
            const Step step = generator.next(model);
            model.apply(step);
            if (step.kind == Step::Kind::plug || step.kind == Step::Kind::unplug) steps.push_back(step);
        }
        std::string history;
        std::vector<Device> machine;
        for (const Step& step : steps) {
            if (step.kind != Step::Kind::plug && step.kind != Step::Kind::unplug) continue;
            history += scenarioLine(step) + "\n";
            std::erase_if(machine, [&](const Device& d) { return d.name == deviceName(step.role); });
            // All but the trackpad (a digitizer) are Generic Desktop devices.
            if (step.kind == Step::Kind::plug) {
                machine.push_back({deviceName(step.role), scenarioLine(step), step.role != DeviceRole::trackpad, {}});
            }
        }
        checkRoundTrip(machine, history, tally);
    }
    EXPECT_GT(tally.recognised, 20u);
    EXPECT_GT(tally.notRecognised, 20u);
}

// --- Machines of every kind of value ------------------------------------------------

class ValueGenerator {
public:
    explicit ValueGenerator(std::uint64_t seed) : random_(seed) {}

    Device device(int number) {
        Device device;
        device.name = "d" + std::to_string(number);
        std::string line = "device " + device.name;
        if (chance(0.3)) line += " sender=" + std::to_string(0x3000000000 + number);
        // A CadMouse as the rules accept it, spelled one of their ways, most
        // of the time with something of it changed to anything a registry
        // may hold.
        const bool allTame = chance(0.35);
        auto tame = [&] { return allTame || chance(0.7); };
        const int depth = tame() ? pick<int>({0, 1, 2, 2, 3, 11}) : pick<int>({2, 5, 12, 13, 30, 64, -1});
        line += depth >= 0 ? " depth=" + std::to_string(depth) : " depth=none";
        // Each list begins with the names the rules accept, then those that
        // name the maker or the CadMouse all the same.
        bool names = false;
        line += text("Manufacturer", {"3Dconnexion", "3DCONNEXION", "3Dconnexion Inc.", "3D connexion", "Logitech",
                                      "Apple Inc."}, 2, 4, tame(), names);
        line += text("Product", {"CadMouse", "3Dconnexion CadMouse Pro Wireless", "CadMouse Compact", "CadMouseX",
                                 "3Dconnexion  CadMouse", "SpaceMouse Compact", "Magic Trackpad", "MX Master 3"}, 3, 5,
                     tame(), names);
        bool ignored = false;
        line += text("Transport", {"USB", "Bluetooth", "Bluetooth Low Energy", "bluetooth le", "SPI", "FIFO"}, 3, 0,
                     tame(), ignored);
        bool genericDesktop = false;
        line += usage("PrimaryUsagePage", 1, {12, 13, 0xFF00}, tame(), genericDesktop);
        line += usage("PrimaryUsage", 2, {1, 6, 8}, tame(), ignored);
        device.reported = depth >= 0 && (names || genericDesktop);
        // What a real HID device holds beside the five, none of it for a
        // report: a serial number, a location, a vendor's numbers.
        const std::string serial = "SN-" + std::to_string(random_() % 1000000000);
        const std::string location = std::to_string(3100000000000 + random_() % 100000000000);
        line += " SerialNumber=" + scenarioString(serial) + " LocationID=" + location + " VendorID=9583 \"Built-In\"=false";
        device.secrets = {serial, location, "SerialNumber", "LocationID", "VendorID", "Built-In"};
        device.line = line;
        return device;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    template <class T>
    T pick(std::vector<T> values) {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random_)];
    }

    // A name as a registry may hold it: most often text, with white space
    // around it now and then; sometimes bytes, a number, or nothing.
    // `naming` is set when it is one of the first `namingCount` names, as
    // text or bytes.
    // A tame one is one of the first `acceptedCount` names, as text, with
    // white space the rules trim or none.
    std::string text(const char* key, const std::vector<std::string>& names, std::size_t acceptedCount,
                     std::size_t namingCount, bool tame, bool& naming) {
        const std::size_t chosen =
            std::uniform_int_distribution<std::size_t>(0, (tame ? acceptedCount : names.size()) - 1)(random_);
        const std::string& name = names[chosen];
        const std::string prefix = std::string(" ") + key + "=";
        const int form = tame ? pick<int>({3, 11}) : std::uniform_int_distribution<int>(0, 11)(random_);
        if (form != 0 && form != 2 && chosen < namingCount) naming = true;
        switch (form) {
        case 0: return "";
        case 1: {
            std::string hex = "data:";
            for (unsigned char c : name) {
                static const char kHex[] = "0123456789abcdef";
                hex.push_back(kHex[c >> 4]);
                hex.push_back(kHex[c & 15]);
            }
            return prefix + hex + (chance(0.5) ? "00" : "");
        }
        case 2: return prefix + pick<std::string>({"1", "0", "1.5", "true"});
        case 3: return prefix + scenarioString(pick<std::string>({" ", "\t", "\u00A0", "\n"}) + name + "  ");
        case 4: return prefix + scenarioString(name + pick<std::string>({"\u2060", "\u00AD", "\u3000"}));
        default: return prefix + scenarioString(name);
        }
    }

    // A usage number as a registry may hold it: most often the one a mouse
    // has, else another, a fraction, text, a boolean, bytes or nothing.
    // `one` is set when it reads as 1, as a number or as text.
    // A tame one reads as the mouse's number: as that integer, a fraction
    // that truncates to it, or (the page) true.
    std::string usage(const char* key, int mouse, std::vector<int> others, bool tame, bool& one) {
        const std::string prefix = std::string(" ") + key + "=";
        std::string value;
        if (tame) {
            value = mouse == 1 ? pick<std::string>({"1", "1", "1.5", "true"}) : pick<std::string>({"2", "2", "2.75"});
            one = one || mouse == 1;
            return prefix + value;
        }
        switch (std::uniform_int_distribution<int>(0, 11)(random_)) {
        case 0: return "";
        case 1: value = std::to_string(pick(others)); break;
        case 2: value = pick<std::string>({"1.5", "2.75", "0.5", "-1.0", "4294967297.0"}); break;
        case 3:
            one = mouse == 1;
            return prefix + scenarioString(std::to_string(mouse));
        case 4: value = pick<std::string>({"true", "false"}); break;
        case 5: return prefix + "data:0" + std::to_string(mouse);
        case 6: value = pick<std::string>({"4294967297", "-4294967295"}); break;
        default: value = std::to_string(mouse); break;
        }
        one = one || value == "1" || value == "1.5" || value == "true";
        return prefix + value;
    }

    std::mt19937_64 random_;
};

TEST(ReportRoundTrip, MachinesOfEveryKindOfValue) {
    Tally tally;
    for (std::uint64_t seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ValueGenerator generator(seed);
        std::vector<Device> machine;
        std::string history;
        const int count = 1 + static_cast<int>(seed % 9);
        for (int i = 0; i < count; ++i) {
            machine.push_back(generator.device(i));
            history += machine.back().line + "\n";
        }
        checkRoundTrip(machine, history, tally);
    }
    EXPECT_GT(tally.recognised, 40u);
    EXPECT_GT(tally.notRecognised, 100u);
    RecordProperty("recognised", static_cast<int>(tally.recognised));
    RecordProperty("not_recognised", static_cast<int>(tally.notRecognised));
}

// --- Values too long for a line, and products left out ------------------------------

// A `device` line of a CadMouse with one property changed.
std::string cadMouseLine(const std::string& name, const std::string& key, const std::string& value) {
    std::string line = "device " + name;
    const std::pair<const char*, std::string> properties[] = {
        {"Manufacturer", "\"3Dconnexion\""}, {"Product", "\"CadMouse\""}, {"Transport", "\"USB\""},
        {"PrimaryUsagePage", "1"}, {"PrimaryUsage", "2"}};
    for (const auto& [k, v] : properties) {
        line += std::string(" ") + k + "=" + (k == key ? value : v);
    }
    return line;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}

// Each value is far too long for a line once written with the report's
// escapes, and each is made so that shortening it the wrong way changes its
// verdict: what the rules trim, the spaces they drop from a Transport, the
// beginning they test a Product by. Each machine's lines stay within the
// reader's bound; every line of its report must too, or the report does not
// read.
TEST(ReportRoundTrip, ValuesTooLongForALineAreShortenedAndKeepTheirVerdicts) {
    const std::string cjk = repeated("\u4E2D", 140000);  // 420,000 bytes, 1.12 MB as \u{4E2D}
    const std::vector<std::pair<std::string, std::string>> changes = {
        {"Product", scenarioString(cjk)},
        {"Product", scenarioString("CadMouse " + repeated("\u4E2D", 100000))},
        {"Product", scenarioString("CadMouse" + repeated("\u4E2D", 100000))},
        {"Product", scenarioString("3Dconnexion CadMouse" + repeated(" ", 300000))},
        {"Product", scenarioString("CadMouse" + repeated(" ", 200000) + "Pro")},
        {"Product", scenarioString("3Dconnexion " + repeated("\u00A0", 200000) + "CadMouse")},
        {"Product", "data:" + repeated("41", 300000)},
        {"Manufacturer", scenarioString(repeated("\u3000", 200000) + "3Dconnexion")},
        {"Manufacturer", scenarioString("3Dconnexion" + repeated(" ", 200000) + "x")},
        {"Transport", scenarioString("U" + repeated(" ", 300000) + "SB")},
        {"Transport", scenarioString(repeated("\t", 200000) + "Bluetooth Low" + repeated(" ", 200000) + "Energy")},
        {"Transport", scenarioString("USB" + repeated("\u4E2D", 100000))},
    };
    Tally tally;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i) + ": " + changes[i].first);
        // Beside a CadMouse, which the report must not lose either.
        const std::vector<Device> machine = {
            {"cad", cadMouseLine("cad", "", ""), true, {}},
            {"long", cadMouseLine("long", changes[i].first, changes[i].second), true, {}},
        };
        for (const Device& device : machine) {
            ASSERT_LE(device.line.size(), simulator::scenario::kMaximumLineLength);
        }
        checkRoundTrip(machine, machine[0].line + "\n" + machine[1].line + "\n", tally);
    }
    EXPECT_GE(tally.recognised, changes.size() + 6);
    EXPECT_GE(tally.notRecognised, 5u);
}

// Another maker's product name, which may be its owner's, does not leave the
// Mac; the verdict replays all the same. A Product that names the maker or a
// CadMouse, or a device whose Manufacturer names the maker, keeps its own.
TEST(ReportRoundTrip, AnotherMakersProductStaysOnTheMac) {
    const std::string mouse = " Transport=\"Bluetooth\" PrimaryUsagePage=1 PrimaryUsage=2";
    const std::vector<Device> machine = {
        {"anna", "device anna Manufacturer=\"Apple Inc.\" Product=\"Anna\u2019s Magic Mouse\"" + mouse, true, {"Anna"}},
        {"bert", "device bert Manufacturer=\"Logitech\" Product=data:426572742773204D58" + mouse, true,
         {"Bert", "42657274"}},
        {"carla", "device carla Product=\"Carla's mouse\"" + mouse, true, {"Carla"}},
        {"dora", "device dora Manufacturer=\"Logitech\" Product=\"Dora's keyboard\" Transport=\"USB\" "
                 "PrimaryUsagePage=1 PrimaryUsage=6",
         true, {"Dora"}},
        {"cad", cadMouseLine("cad", "", ""), true, {}},
        {"clone", "device clone Manufacturer=\"Someone\" Product=\"Emil's CadMouse clone\"" + mouse, true, {}},
        {"space", "device space Manufacturer=\"3Dconnexion\" Product=\"Fritz's SpaceMouse\" Transport=\"USB\" "
                  "PrimaryUsagePage=1 PrimaryUsage=8",
         true, {}},
        {"odd", "device odd Manufacturer=\"3D connexion\" Product=\"Gerd's puck\"" + mouse, true, {}},
    };
    std::string history;
    for (const Device& device : machine) history += device.line + "\n";
    Tally tally;
    checkRoundTrip(machine, history, tally);
    EXPECT_EQ(tally.recognised, 1u);
}

// On the simulated Mac the report runs beside the agent's process, which
// shares its ledger and its registry: it takes nothing from the agent and
// leaves nothing behind, and the agent goes on as before.
TEST(ReportBesideTheAgent, LeavesNothingBehindAndChangesNothing) {
    const std::string text =
        "device cad Manufacturer=\"3Dconnexion\" Product=\"CadMouse\" Transport=\"USB\" PrimaryUsagePage=1 "
        "PrimaryUsage=2\ntrust on\nlaunch\nwait 2.5\ndown cad\n";
    auto read = simulator::scenario::readScenario("beside", text);
    ASSERT_TRUE(std::holds_alternative<simulator::scenario::Scenario>(read));
    simulator::machine::SimulatedMachine machine(simulator::TimeMode::virtualTime);
    simulator::ScenarioRunner runner(machine, "beside");
    struct Lines final : simulator::TranscriptSink {
        void add(std::string line) override { lines.push_back(std::move(line)); }
        std::vector<std::string> lines;
    };
    simulator::DiscardingSink ignored;
    for (const auto& command : std::get<simulator::scenario::Scenario>(read).commands) {
        ASSERT_FALSE(runner.run(command, ignored));
    }
    // The button is held down by the CadMouse while the report runs.
    const std::size_t objects = sim::Ledger::instance().outstanding();
    const std::size_t references = sim::outstandingReferences();
    Lines report;
    ASSERT_FALSE(runner.run({simulator::scenario::RunReport{}, 6, {}, {}}, report));
    EXPECT_EQ(sim::Ledger::instance().outstanding(), objects) << sim::Ledger::instance().describe();
    EXPECT_EQ(sim::outstandingReferences(), references);
    EXPECT_EQ(sim::overReleases(), 0u);
    EXPECT_EQ(sim::Ledger::instance().autoreleasedWithoutPool(), 0u);
    EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), "report: # Halvorin.app: running"),
              report.lines.end());

    Lines release;
    simulator::scenario::MouseInput up;
    up.action = simulator::scenario::MouseInput::Action::up;
    up.device = "cad";
    ASSERT_FALSE(runner.run({up, 7, {}, {}}, release));
    ASSERT_EQ(release.lines.size(), 2u);
    EXPECT_TRUE(release.lines[1].starts_with("app: other-mouse-up button=2")) << release.lines[1];
}

// The listener sits where events reach the session, after the agent's tap:
// a press of a CadMouse that the agent converted reaches it as a middle
// button, another mouse's as a right button.
TEST(ListeningBesideTheAgent, HearsAConvertedPressAsAMiddleButton) {
    const std::string text =
        "device cad Manufacturer=\"3Dconnexion\" Product=\"CadMouse\" Transport=\"USB\" PrimaryUsagePage=1 "
        "PrimaryUsage=2\ndevice other Manufacturer=\"Logitech\" Product=\"M720\" Transport=\"USB\" "
        "PrimaryUsagePage=1 PrimaryUsage=2\ntrust on\nlaunch\n";
    auto read = simulator::scenario::readScenario("listening", text);
    ASSERT_TRUE(std::holds_alternative<simulator::scenario::Scenario>(read));
    simulator::machine::SimulatedMachine machine(simulator::TimeMode::virtualTime);
    simulator::ScenarioRunner runner(machine, "listening");
    simulator::DiscardingSink ignored;
    for (const auto& command : std::get<simulator::scenario::Scenario>(read).commands) {
        ASSERT_FALSE(runner.run(command, ignored));
    }
    std::vector<report::HeardPress> heard;
    {
        const report::RightButtonListener listener;
        ASSERT_FALSE(listener.refused());
        for (const char* name : {"cad", "other"}) {
            simulator::scenario::MouseInput press;
            press.device = name;
            ASSERT_FALSE(runner.run({press, 5, {}, {}}, ignored));
            press.action = simulator::scenario::MouseInput::Action::up;
            ASSERT_FALSE(runner.run({press, 6, {}, {}}, ignored));
        }
        heard = listener.presses();
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].middle);
    EXPECT_FALSE(heard[1].middle);
    EXPECT_NE(heard[0].sender, heard[1].sender);
}

}  // namespace
}  // namespace halvorin::testing
