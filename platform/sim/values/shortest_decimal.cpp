#include "platform/sim/control/shortest_decimal.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <double-conversion/double-to-string.h>

namespace sim {

// What a scenario reads back prints apart, never with an exponent: simulator/scenario/printer.cpp.
std::string shortestDecimal(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // The shortest digits that round-trip, and where the decimal point goes:
    // the value is 0.DIGITS times ten to the power `point`.
    using Converter = double_conversion::DoubleToStringConverter;
    char digits[Converter::kBase10MaximalLength + 1];
    bool negative = false;
    int length = 0;
    int point = 0;
    Converter::DoubleToAscii(value, Converter::SHORTEST, 0, digits, sizeof digits, &negative, &length,
                             &point);
    const std::string sign = negative ? "-" : "";
    const std::string all(digits, static_cast<std::size_t>(length));

    // Plain notation: the digits with the point set in, padded with zeros.
    std::string plain;
    if (point <= 0) {
        plain = "0." + std::string(static_cast<std::size_t>(-point), '0') + all;
    } else if (point > length) {
        // A whole number past the digits: of the equally short spellings the
        // exact one is nearest, as printf's %.0f writes it.
        char whole[320];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
        plain = whole;
    } else if (point == length) {
        plain = all;
    } else {
        plain = all.substr(0, static_cast<std::size_t>(point)) + "." +
                all.substr(static_cast<std::size_t>(point));
    }

    // Exponent notation as %e writes it: one digit before the point, and an
    // exponent of at least two digits.
    std::string exponent = all.substr(0, 1);
    if (length > 1) exponent += "." + all.substr(1);
    char power[16];
    const int tens = point - 1;
    std::snprintf(power, sizeof power, "e%c%02d", tens < 0 ? '-' : '+', tens < 0 ? -tens : tens);
    exponent += power;

    return sign + (plain.size() <= exponent.size() ? plain : exponent);
}

}  // namespace sim
