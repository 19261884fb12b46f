#include "simulator/scenario/printer.h"

#include <cstdio>
#include <string_view>
#include <variant>

#include <double-conversion/double-to-string.h>

#include "simulator/scenario/text_escape.h"

namespace simulator::scenario {

namespace {

// The shortest decimal that reads back as the same double, always without
// an exponent: the reader takes digits and a point, never 1e+21. The
// thresholds lie past every double's exponent, so double-conversion never
// switches to exponent notation.
// Transcripts print doubles apart, exponent allowed: platform/sim/values/shortest_decimal.cpp.
std::string plainDecimal(double value) {
    using Converter = double_conversion::DoubleToStringConverter;
    static const Converter converter(Converter::NO_FLAGS, "inf", "nan", 'e', -400, 400, 0, 0);
    char buffer[400];
    double_conversion::StringBuilder builder(buffer, sizeof buffer);
    converter.ToShortest(value, &builder);
    return builder.Finalize();
}

// A fraction keeps its point, so that it reads back as a fraction and not
// as an integer.
std::string fractionText(double value) {
    std::string text = plainDecimal(value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string hexadecimal(std::uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

// Whole seconds, then as many of the nine digits of the nanoseconds as it
// takes: exact, as the clock counts.
std::string secondsText(std::chrono::nanoseconds duration) {
    const auto count = static_cast<std::uint64_t>(duration.count());
    std::string text = std::to_string(count / 1'000'000'000);
    if (std::uint64_t rest = count % 1'000'000'000; rest != 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%09llu", static_cast<unsigned long long>(rest));
        std::string_view fraction(digits);
        while (fraction.back() == '0') fraction.remove_suffix(1);
        text += '.';
        text += fraction;
    }
    return text;
}

std::string valueText(const Value& value) {
    switch (value.kind) {
        case Value::Kind::string: return quoted(value.text);
        case Value::Kind::integer: return (value.negative ? "-" : "") + std::to_string(value.magnitude);
        case Value::Kind::fraction: return fractionText(value.fraction);
        case Value::Kind::boolean: return value.boolean ? "true" : "false";
        case Value::Kind::data: {
            std::string text = "data:";
            for (const std::uint8_t byte : value.bytes) {
                static constexpr char kDigits[] = "0123456789abcdef";
                text += kDigits[byte >> 4];
                text += kDigits[byte & 0xF];
            }
            return text;
        }
    }
    return "";
}

// A property's key: bare where the reader takes a bare word for a
// property, quoted otherwise (and always for the options' own words).
std::string propertyKeyText(const std::string& key) {
    if (isBareWord(key) && key != "sender" && key != "depth") return key;
    return quoted(key);
}

const char* onOff(bool on) { return on ? "on" : "off"; }

struct Printer {
    std::string operator()(const PlugDevice& c) const {
        std::string text = "device " + c.name;
        if (c.senderGiven) text += " sender=" + std::to_string(c.sender);
        if (c.depth != std::optional<unsigned>(kDefaultDepth)) {
            text += " depth=" + (c.depth ? std::to_string(*c.depth) : std::string("none"));
        }
        for (const Property& property : c.properties) {
            text += " " + propertyKeyText(property.key) + "=" + valueText(property.value);
        }
        return text;
    }
    std::string operator()(const UnplugDevice& c) const { return "unplug " + c.name; }
    std::string operator()(const SetTrust& c) const { return std::string("trust ") + onOff(c.trusted); }
    std::string operator()(const SetPostAccess& c) const {
        return std::string("post-access ") + (c.access == SetPostAccess::Access::on    ? "on"
                                              : c.access == SetPostAccess::Access::off ? "off"
                                                                                       : "follows-trust");
    }
    std::string operator()(const SetDefault& c) const {
        return "defaults " + keyText(c.key) + "=" + (c.value ? (*c.value ? "true" : "false") : "absent");
    }
    std::string operator()(const SetCursor& c) const {
        std::string text = "cursor " + plainDecimal(c.x) + " " + plainDecimal(c.y);
        if (c.flags != 0) text += " flags=" + hexadecimal(c.flags);
        return text;
    }
    std::string operator()(const SetFailure& c) const {
        const char* call = c.call == SetFailure::Call::tapCreate      ? "tap-create"
                           : c.call == SetFailure::Call::currentEvent ? "current-event"
                                                                      : "mouse-event";
        return std::string("fail ") + call + " " + onOff(c.failing);
    }
    std::string operator()(const SetInfoLogging& c) const { return std::string("log info ") + onOff(c.enabled); }
    std::string operator()(const Launch&) const { return "launch"; }
    std::string operator()(const SendSignal& c) const {
        return c.which == SendSignal::Which::term ? "signal TERM" : "signal INT";
    }
    std::string operator()(const Wait& c) const { return "wait " + secondsText(c.duration); }
    std::string operator()(const Menu& c) const {
        if (c.action == Menu::Action::open) return "menu open";
        if (c.action == Menu::Action::close) return "menu close";
        if (const auto* number = std::get_if<std::uint64_t>(&c.row)) return "menu " + std::to_string(*number);
        for (const RowNameWord& named : kNamedRows) {
            if (named.name == std::get<RowName>(c.row)) return std::string("menu ") + named.word;
        }
        return "menu";
    }
    std::string operator()(const MouseInput& c) const {
        std::string text = c.action == MouseInput::Action::down   ? "down"
                           : c.action == MouseInput::Action::drag ? "drag"
                                                                  : "up";
        text += c.device.empty() ? " sender=" + std::to_string(c.sender) : " " + c.device;
        if (c.button != 1) text += " button=" + std::to_string(c.button);
        if (c.pid != 0) text += " pid=" + std::to_string(c.pid);
        return text;
    }
    std::string operator()(const DisableTap& c) const {
        return c.cause == DisableTap::Cause::timeout ? "tap-timeout" : "tap-user-input";
    }
    std::string operator()(const RunReport&) const { return "report"; }
    std::string operator()(const Show& c) const {
        switch (c.what) {
            case Show::What::status: return "show";
            case Show::What::tap: return "show tap";
            case Show::What::defaults: return "show defaults";
        }
        return "show";
    }
};

}  // namespace

std::string commandText(const Command& command) { return std::visit(Printer{}, command); }

}  // namespace simulator::scenario
