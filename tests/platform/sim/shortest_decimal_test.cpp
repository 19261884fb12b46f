#include "platform/sim/control/shortest_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace sim {
namespace {

TEST(ShortestDecimal, PrintsTheShortestDecimalThatRoundTrips) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {100.0, "100"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {-12.25, "-12.25"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {123456789012.0, "123456789012"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        // Plain and exponent notation: the shorter wins, plain on a tie.
        {1000.0, "1000"},
        {1e7, "1e+07"},
        {1e15, "1e+15"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        // A whole number beyond the shortest digits is spelled exactly: just
        // as short as zero padding, and nearer.
        {1152921504606846976.0, "1152921504606846976"},
        {-5088143117563430912.0, "-5088143117563430912"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortestDecimal(c.value), c.text) << c.text;
        const double back = std::strtod(c.text, nullptr);
        EXPECT_EQ(back, c.value) << c.text;
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.text;
    }
}

TEST(ShortestDecimal, NamesTheValuesThatAreNoNumber) {
    EXPECT_EQ(shortestDecimal(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(shortestDecimal(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(shortestDecimal(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace sim
