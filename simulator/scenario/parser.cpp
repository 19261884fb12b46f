#include "simulator/scenario/parser.h"

#include <cmath>
#include <string>
#include <string_view>

#include "platform/sim/control/defaults_file.h"
#include "simulator/scenario/number.h"
#include "simulator/scenario/syntax_error.h"
#include "simulator/scenario/text_escape.h"

namespace simulator::scenario {

namespace {

std::string describe(const Atom& atom) {
    return atom.quoted ? quoted(atom.text) : "'" + atom.text + "'";
}

std::string describe(const Argument& argument) {
    if (!argument.value) return describe(argument.key);
    return describe(argument.key) + "=" + describe(*argument.value);
}

// The arguments after the command word, taken one at a time.
class Arguments {
public:
    Arguments(const std::vector<Argument>& all, std::string usage)
        : all_(all), usage_(std::move(usage)) {}

    const std::string& command() const { return all_[0].key.text; }
    bool done() const { return next_ >= all_.size(); }
    const Argument& peek() const { return all_[next_]; }
    const Argument& take() { return all_[next_++]; }

    [[noreturn]] void fail(const std::string& what) const {
        throw SyntaxError{what + " (usage: " + usage_ + ")"};
    }

    // A plain word such as `on` or a device name.
    const std::string& word(std::string_view what) {
        if (done()) fail("missing " + std::string(what));
        const Argument& argument = take();
        if (argument.value || argument.key.quoted) {
            fail("expected " + std::string(what) + ", not " + describe(argument));
        }
        return argument.key.text;
    }

    // One of the words in `choices`; returns its index.
    std::size_t choice(std::string_view what, std::initializer_list<std::string_view> choices) {
        if (done()) fail("missing " + std::string(what));
        const Argument& argument = take();
        if (!argument.value && !argument.key.quoted) {
            std::size_t index = 0;
            for (std::string_view candidate : choices) {
                if (argument.key.text == candidate) return index;
                ++index;
            }
        }
        fail("expected " + std::string(what) + ", not " + describe(argument));
    }

    void finish() const {
        if (!done()) fail("unexpected " + describe(all_[next_]));
    }

private:
    const std::vector<Argument>& all_;
    std::string usage_;
    std::size_t next_ = 1;
};

NumberText number(const Atom& atom, std::string_view what) {
    if (!atom.quoted) {
        if (auto text = numberText(atom.text)) return *text;
    }
    throw SyntaxError{std::string(what) + " must be a number, not " + describe(atom)};
}

NumberText positionalNumber(Arguments& arguments, std::string_view what) {
    if (arguments.done()) arguments.fail("missing " + std::string(what));
    const Argument& argument = arguments.take();
    if (argument.value) {
        arguments.fail(std::string(what) + " must be a number, not " + describe(argument));
    }
    return number(argument.key, what);
}

bool isOption(const Argument& argument, std::string_view name) {
    return argument.value && !argument.key.quoted && argument.key.text == name;
}

void once(bool& seen, const Arguments& arguments, std::string_view name) {
    if (seen) arguments.fail(std::string(name) + "= given twice");
    seen = true;
}

bool onOff(Arguments& arguments) { return arguments.choice("on or off", {"off", "on"}) == 1; }

Command parseDevice(Arguments& arguments) {
    PlugDevice device;
    if (arguments.done()) arguments.fail("missing the device's name");
    {
        const Argument& name = arguments.take();
        if (name.value || name.key.quoted || !isBareWord(name.key.text)) {
            arguments.fail("expected the device's name (a letter or '_', then letters, digits, "
                           "'_', '.' or '-'), not " + describe(name));
        }
        device.name = name.key.text;
    }
    bool senderSeen = false;
    bool depthSeen = false;
    while (!arguments.done()) {
        const Argument& argument = arguments.take();
        if (!argument.value) {
            arguments.fail("unexpected " + describe(argument) + "; device properties are KEY=VALUE");
        }
        if (isOption(argument, "sender")) {
            once(senderSeen, arguments, "sender");
            device.sender = toUnsigned(number(*argument.value, "sender"), "sender");
            if (device.sender == 0) {
                arguments.fail("sender=0 is no device's ID: 0 means no sender");
            }
            device.senderGiven = true;
        } else if (isOption(argument, "depth")) {
            once(depthSeen, arguments, "depth");
            const Atom& value = *argument.value;
            if (!value.quoted && value.text == "none") {
                device.depth.reset();
            } else {
                const std::uint64_t depth = toUnsigned(number(value, "depth"), "depth");
                if (depth > kMaximumDepth) {
                    arguments.fail("depth=" + value.text + " is too deep (at most " +
                                   std::to_string(kMaximumDepth) + ")");
                }
                device.depth = static_cast<unsigned>(depth);
            }
        } else {
            const Atom& key = argument.key;
            if (key.quoted ? key.text.empty() : !isBareWord(key.text)) {
                arguments.fail("bad property key " + describe(key) +
                               " (a bare word, or a quoted string for any other key)");
            }
            for (const Property& property : device.properties) {
                if (property.key == key.text) arguments.fail("property " + describe(key) + " given twice");
            }
            device.properties.push_back(Property{key.text, parseValue(*argument.value)});
        }
    }
    return device;
}

Command parseDefaults(Arguments& arguments) {
    if (arguments.done()) arguments.fail("missing KEY=true|false|absent");
    const Argument& argument = arguments.take();
    if (!argument.value) arguments.fail("expected KEY=true|false|absent, not " + describe(argument));
    const Atom& key = argument.key;
    if (key.quoted ? key.text.empty() : !isBareWord(key.text)) {
        arguments.fail("bad key " + describe(key) + " (a bare word, or a quoted string for any other key)");
    }
    // The store keeps its defaults as lines of a file.
    if (const char* why = sim::disk::unstorableDefaultsKey(key.text)) {
        arguments.fail("the key " + describe(key) + " cannot be stored: " + why);
    }
    SetDefault command{key.text, std::nullopt};
    const Atom& value = *argument.value;
    if (value.quoted || (value.text != "true" && value.text != "false" && value.text != "absent")) {
        arguments.fail("a default is true, false or absent, not " + describe(value));
    }
    if (value.text != "absent") command.value = value.text == "true";
    arguments.finish();
    return command;
}

Command parseCursor(Arguments& arguments) {
    SetCursor cursor;
    cursor.x = toDouble(positionalNumber(arguments, "X"), "X");
    cursor.y = toDouble(positionalNumber(arguments, "Y"), "Y");
    if (!arguments.done()) {
        const Argument& argument = arguments.take();
        if (!isOption(argument, "flags")) arguments.fail("unexpected " + describe(argument));
        const NumberText flags = number(*argument.value, "flags");
        // Flags are masks read in hexadecimal; a decimal 100000 would be a
        // different mask from the one it looks like.
        if (!flags.hexadecimal && flags.spelling != "0") {
            arguments.fail("flags are written in hexadecimal, as in flags=0x100000, not flags=" +
                           std::string(flags.spelling));
        }
        cursor.flags = toUnsigned(flags, "flags");
    }
    arguments.finish();
    return cursor;
}

Command parseMenu(Arguments& arguments) {
    if (arguments.done()) arguments.fail("missing open, close or a row");
    const Argument& argument = arguments.take();
    Menu menu;
    if (!argument.value && !argument.key.quoted) {
        const std::string& word = argument.key.text;
        if (word == "open" || word == "close") {
            menu.action = word == "open" ? Menu::Action::open : Menu::Action::close;
            arguments.finish();
            return menu;
        }
        for (const RowNameWord& named : kNamedRows) {
            if (word == named.word) {
                menu.action = Menu::Action::choose;
                menu.row = named.name;
                arguments.finish();
                return menu;
            }
        }
        // Which numbers name rows, the menu tells when one is chosen.
        if (auto text = numberText(word); text && !text->fraction && !text->negative) {
            const std::uint64_t row = toUnsigned(*text, "row");
            if (row == 0) arguments.fail("there is no row 0; the rows are counted from 1");
            menu.action = Menu::Action::choose;
            menu.row = row;
            arguments.finish();
            return menu;
        }
    }
    arguments.fail("expected open, close, a row number or state, description, toggle, settings, quit, not " +
                   describe(argument));
}

Command parseMouse(Arguments& arguments, MouseInput::Action action) {
    MouseInput input;
    input.action = action;
    bool deviceSeen = false;
    bool buttonSeen = false;
    bool pidSeen = false;
    while (!arguments.done()) {
        const Argument& argument = arguments.take();
        if (isOption(argument, "sender")) {
            if (deviceSeen) arguments.fail("give either a device's name or sender=, once");
            deviceSeen = true;
            input.sender = toUnsigned(number(*argument.value, "sender"), "sender");
        } else if (isOption(argument, "button")) {
            once(buttonSeen, arguments, "button");
            input.button = toSigned(number(*argument.value, "button"), "button");
        } else if (isOption(argument, "pid")) {
            once(pidSeen, arguments, "pid");
            input.pid = toSigned(number(*argument.value, "pid"), "pid");
        } else if (!argument.value && !argument.key.quoted && isBareWord(argument.key.text)) {
            if (deviceSeen) arguments.fail("give either a device's name or sender=, once");
            deviceSeen = true;
            input.device = argument.key.text;
        } else {
            arguments.fail("unexpected " + describe(argument));
        }
    }
    if (!deviceSeen) arguments.fail("missing the device: its name or sender=ID");
    return input;
}

}  // namespace

Value parseValue(const Atom& atom) {
    Value value;
    if (atom.quoted) {
        value.kind = Value::Kind::string;
        value.text = atom.text;
        return value;
    }
    const std::string& word = atom.text;
    if (word == "true" || word == "false") {
        value.kind = Value::Kind::boolean;
        value.boolean = word == "true";
        return value;
    }
    if (word.starts_with("data:")) {
        const std::string_view hex = std::string_view(word).substr(5);
        if (hex.size() % 2 != 0) {
            throw SyntaxError{"data:" + std::string(hex) + " has an odd number of hexadecimal digits"};
        }
        value.kind = Value::Kind::data;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            auto digit = [&](std::size_t at) -> int {
                const char c = hex[at];
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                // The whole character, not its first byte: the line is
                // well-formed UTF-8, and digits before it are ASCII.
                const auto lead = static_cast<unsigned char>(c);
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                throw SyntaxError{"data:" + std::string(hex) + " holds '" + std::string(hex.substr(at, length)) +
                                  "', which is not a hexadecimal digit"};
            };
            const int high = digit(i);
            const int low = digit(i + 1);
            value.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        return value;
    }
    if (auto text = numberText(word)) {
        if (text->fraction) {
            value.kind = Value::Kind::fraction;
            value.fraction = toDouble(*text, "number");
        } else {
            value.kind = Value::Kind::integer;
            const IntegerValue integer = toInteger(*text);
            value.negative = integer.negative;
            value.magnitude = integer.magnitude;
        }
        return value;
    }
    throw SyntaxError{"expected a value (a \"string\", a number, true, false or data:HEX), not '" +
                      word + "'"};
}

namespace {

Command parseUnplug(Arguments& arguments) {
    UnplugDevice unplug{arguments.word("the device's name"), 0};
    arguments.finish();
    return unplug;
}

Command parseTrust(Arguments& arguments) {
    SetTrust trust{onOff(arguments)};
    arguments.finish();
    return trust;
}

Command parsePostAccess(Arguments& arguments) {
    // In the order of SetPostAccess::Access.
    SetPostAccess access{static_cast<SetPostAccess::Access>(
        arguments.choice("on, off or follows-trust", {"follows-trust", "on", "off"}))};
    arguments.finish();
    return access;
}

Command parseFail(Arguments& arguments) {
    SetFailure failure;
    failure.call = static_cast<SetFailure::Call>(arguments.choice(
        "tap-create, current-event or mouse-event", {"tap-create", "current-event", "mouse-event"}));
    failure.failing = onOff(arguments);
    arguments.finish();
    return failure;
}

Command parseLog(Arguments& arguments) {
    arguments.choice("info", {"info"});
    SetInfoLogging logging{onOff(arguments)};
    arguments.finish();
    return logging;
}

Command parseSignal(Arguments& arguments) {
    SendSignal signal{arguments.choice("TERM or INT", {"TERM", "INT"}) == 0 ? SendSignal::Which::term
                                                                          : SendSignal::Which::interrupt};
    arguments.finish();
    return signal;
}

Command parseWait(Arguments& arguments) {
    const NumberText spelled = positionalNumber(arguments, "SECONDS");
    if (spelled.negative) arguments.fail("cannot wait a negative time (" + std::string(spelled.spelling) + ")");
    const double seconds = toDouble(spelled, "SECONDS");
    if (!(seconds <= static_cast<double>(kLongestWait))) {
        arguments.fail("cannot wait more than " + std::to_string(kLongestWait) + " seconds at once, not " +
                       std::string(spelled.spelling));
    }
    arguments.finish();
    // At most 10^15 ns, which a double holds exactly.
    return Wait{std::chrono::nanoseconds(static_cast<std::int64_t>(std::nearbyint(seconds * 1e9)))};
}

Command parseQuit(Arguments& arguments) {
    arguments.finish();
    return Menu{Menu::Action::choose, RowName::quit};
}

Command parseShow(Arguments& arguments) {
    if (arguments.done()) return Show{Show::What::status};
    const std::size_t what = arguments.choice("tap or defaults", {"tap", "defaults"});
    arguments.finish();
    return Show{what == 0 ? Show::What::tap : Show::What::defaults};
}

// A command that takes no arguments.
template <auto kCommand>
Command without(Arguments& arguments) {
    arguments.finish();
    return kCommand;
}

template <MouseInput::Action kAction>
Command mouse(Arguments& arguments) {
    return parseMouse(arguments, kAction);
}

struct CommandSyntax {
    CommandUsage usage;
    Command (*parse)(Arguments& arguments);
};

// Every command of the language, in the order --help lists them.
constexpr CommandSyntax kCommands[] = {
    {{"device", "device NAME [sender=ID] [depth=D|none] [KEY=VALUE ...]", "plug in a pointing device"},
     parseDevice},
    {{"unplug", "unplug NAME", "unplug a device"}, parseUnplug},
    {{"trust", "trust on|off", "trust the agent for Accessibility, or not"}, parseTrust},
    {{"post-access", "post-access on|off|follows-trust",
      "let the events the agent posts through, or not, or as trust does"},
     parsePostAccess},
    {{"defaults", "defaults KEY=true|false|absent", "change the stored user defaults"}, parseDefaults},
    {{"cursor", "cursor X Y [flags=HEX]", "move the cursor, with these modifier flags"}, parseCursor},
    {{"fail", "fail tap-create|current-event|mouse-event on|off", "make the agent's own call fail"},
     parseFail},
    {{"log", "log info on|off", "record informational log messages, or not"}, parseLog},
    {{"launch", "launch", "start the agent"}, without<Launch{}>},
    {{"signal", "signal TERM|INT", "send the agent a signal"}, parseSignal},
    {{"wait", "wait SECONDS", "let time pass"}, parseWait},
    {{"menu", "menu open|close|ROW", "open or close the status menu, or choose a row"}, parseMenu},
    {{"quit", "quit", "the same as menu quit"}, parseQuit},
    {{"down", "down NAME|sender=ID [button=N] [pid=P]", "a right mouse down from a device"},
     mouse<MouseInput::Action::down>},
    {{"drag", "drag NAME|sender=ID [button=N] [pid=P]", "a right mouse dragged from a device"},
     mouse<MouseInput::Action::drag>},
    {{"up", "up NAME|sender=ID [button=N] [pid=P]", "a right mouse up from a device"}, mouse<MouseInput::Action::up>},
    {{"tap-timeout", "tap-timeout", "the system disables the tap: its callback was too slow"},
     without<DisableTap{DisableTap::Cause::timeout}>},
    {{"tap-user-input", "tap-user-input", "the system disables the tap by user input"},
     without<DisableTap{DisableTap::Cause::userInput}>},
    {{"show", "show [tap|defaults]", "print the status item and its menu, the tap or the defaults"}, parseShow},
    {{"report", "report", "run halvorin-report and print what it writes"}, without<RunReport{}>},
};

}  // namespace

std::vector<CommandUsage> commandUsages() {
    std::vector<CommandUsage> usages;
    for (const CommandSyntax& command : kCommands) {
        usages.push_back(command.usage);
    }
    return usages;
}

Command parseCommand(const std::vector<Argument>& all) {
    if (all.empty()) throw SyntaxError{"expected a command"};
    const Argument& first = all[0];
    if (first.value || first.key.quoted) {
        throw SyntaxError{"expected a command, not " + describe(first)};
    }
    const std::string& name = first.key.text;
    for (const CommandSyntax& command : kCommands) {
        if (name == command.usage.name) {
            Arguments arguments(all, std::string(command.usage.usage));
            return command.parse(arguments);
        }
    }
    throw SyntaxError{"unknown command '" + name + "'"};
}

}  // namespace simulator::scenario
