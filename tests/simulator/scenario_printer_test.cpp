// The printer is the reader's inverse: whatever command the reader gives,
// printed and read again, is the same command, at the edges of every kind
// of value too.
#include "simulator/scenario/printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "simulator/scenario/reader.h"

namespace halvorin::testing {

using namespace simulator::scenario;
namespace {

Command readOne(const std::string& line) {
    auto read = readScenario("t.scenario", line + "\n");
    if (const auto* diagnostic = std::get_if<Diagnostic>(&read)) {
        ADD_FAILURE() << diagnostic->text();
        return Launch{};
    }
    const Scenario& scenario = std::get<Scenario>(read);
    EXPECT_EQ(scenario.commands.size(), 1u) << line;
    return scenario.commands.empty() ? Command{Launch{}} : scenario.commands[0].command;
}

TEST(ScenarioPrinter, WhatItPrintsReadsBackAsTheSameCommand) {
    const std::string zeros(323, '0');
    const std::string largest = "179769313486231570814527423731704356798070567525844996598917476803157260780028538760"
                                "589558632766878171540458953514382464234321326889464182768467546703537516986049910576"
                                "551282076245490090389328944075868508455133942304583236903222948165808559332123348274"
                                "797826204144723168738177180919299881250404026184124858368";
    const std::string lines[] = {
        // Keys the options' own words or not bare words, strings with every
        // kind of escape.
        R"(device m "sender"=1 "depth"=2 "with space"="q\" b\\ t\t n\n \u{0}\u{1B}\u{7F}\u{85} é → 😀")",
        "device d.e-f_ sender=18446744073709551615 depth=0 Empty=\"\" Data=data:00ff10 None=data:",
        // Fractions stay fractions, however large or small or whole.
        "device m Sub=0." + zeros + "5 Big=" + largest + ".0 NegZero=-0.0 Whole=3.0 Tenth=0.1",
        "device m Top=18446744073709551615 Bottom=-9223372036854775808 Flag=true",
        "cursor " + largest + " 0." + zeros + "5 flags=0xffffffffffffffff",
        "cursor -0.0 -1.5",
        "defaults \"a b\"=absent",
        "defaults sender=true",
        "wait 0.000000001",
        "wait 999999.999999999",
        "wait 123.456789",
        "menu 18446744073709551615",
        "down sender=18446744073709551615 button=-9223372036854775808 pid=9223372036854775807",
        "up cad button=0 pid=-1",
    };
    for (const std::string& line : lines) {
        const Command command = readOne(line);
        const std::string printed = commandText(command);
        EXPECT_EQ(readOne(printed), command) << line << "\nprinted as\n" << printed;
    }
}

// Equality of doubles does not see the sign of a zero; the transcript does.
TEST(ScenarioPrinter, KeepsTheSignOfZero) {
    const auto cursor = std::get<SetCursor>(readOne(commandText(readOne("cursor -0.0 0"))));
    EXPECT_TRUE(std::signbit(cursor.x));
    EXPECT_FALSE(std::signbit(cursor.y));
    const auto device = std::get<PlugDevice>(readOne(commandText(readOne("device m Z=-0.0"))));
    EXPECT_TRUE(std::signbit(device.properties[0].value.fraction));
}

}  // namespace
}  // namespace halvorin::testing
