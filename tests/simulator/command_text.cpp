#include "tests/simulator/command_text.h"

#include <cstdio>

#include "platform/sim/shortest_decimal.h"
#include "simulator/machine/transcript_format.h"
#include "simulator/scenario/text_escape.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::machine;
using namespace simulator::scenario;

namespace {

std::string valueText(const Value& value) {
    switch (value.kind) {
        case Value::Kind::string: return quoted(value.text);
        case Value::Kind::integer: return (value.negative ? "-" : "") + std::to_string(value.magnitude);
        case Value::Kind::fraction: return "fraction:" + sim::shortestDecimal(value.fraction);
        case Value::Kind::boolean: return value.boolean ? "true" : "false";
        case Value::Kind::data: {
            std::string text = "data:";
            char hex[4];
            for (std::uint8_t byte : value.bytes) {
                std::snprintf(hex, sizeof hex, "%02x", byte);
                text += hex;
            }
            return text;
        }
    }
    return "?";
}

std::string onOff(bool on) { return on ? "on" : "off"; }

struct Describer {
    std::string operator()(const PlugDevice& c) const {
        std::string text = "device " + c.name + " sender=" + std::to_string(c.sender) +
                           (c.senderGiven ? "" : "(fresh)") + " depth=" +
                           (c.depth ? std::to_string(*c.depth) : std::string("none"));
        for (const Property& property : c.properties) text += " " + keyText(property.key) + "=" + valueText(property.value);
        return text;
    }
    std::string operator()(const UnplugDevice& c) const {
        return "unplug " + c.name + " sender=" + std::to_string(c.sender);
    }
    std::string operator()(const SetTrust& c) const { return "trust " + onOff(c.trusted); }
    std::string operator()(const SetDefault& c) const {
        return "defaults " + keyText(c.key) + "=" + (c.value ? (*c.value ? "true" : "false") : "absent");
    }
    std::string operator()(const SetCursor& c) const {
        char flags[32];
        std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(c.flags));
        return "cursor " + sim::shortestDecimal(c.x) + " " + sim::shortestDecimal(c.y) + " flags=" + flags;
    }
    std::string operator()(const SetFailure& c) const {
        const char* call = c.call == SetFailure::Call::tapCreate      ? "tap-create"
                           : c.call == SetFailure::Call::currentEvent ? "current-event"
                                                                      : "mouse-event";
        return std::string("fail ") + call + " " + onOff(c.failing);
    }
    std::string operator()(const SetInfoLogging& c) const { return "log info " + onOff(c.enabled); }
    std::string operator()(const Launch&) const { return "launch"; }
    std::string operator()(const SendSignal& c) const {
        return c.which == SendSignal::Which::term ? "signal TERM" : "signal INT";
    }
    std::string operator()(const Wait& c) const { return "wait " + sim::shortestDecimal(c.seconds); }
    std::string operator()(const Menu& c) const {
        if (c.action == Menu::Action::open) return "menu open";
        if (c.action == Menu::Action::close) return "menu close";
        return "menu " + std::to_string(c.row);
    }
    std::string operator()(const MouseInput& c) const {
        const char* action = c.action == MouseInput::Action::down   ? "down"
                             : c.action == MouseInput::Action::drag ? "drag"
                                                                    : "up";
        std::string text = action;
        if (!c.device.empty()) text += " " + c.device;
        return text + " sender=" + std::to_string(c.sender) + " button=" + std::to_string(c.button) +
               " pid=" + std::to_string(c.pid);
    }
    std::string operator()(const DisableTap& c) const {
        return c.cause == DisableTap::Cause::timeout ? "tap-timeout" : "tap-user-input";
    }
    std::string operator()(const RunReport&) const { return "report"; }
    std::string operator()(const Show& c) const {
        return c.what == Show::What::status ? "show" : c.what == Show::What::tap ? "show tap" : "show defaults";
    }
};

}  // namespace

std::string describe(const Command& command) { return std::visit(Describer{}, command); }

}  // namespace halvorin::testing
