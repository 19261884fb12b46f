// The user defaults: the agent's own domain, a store of boolean values in
// memory, optionally kept in a file so that they survive from one run of the
// simulator to the next; and domains of their own (suites), in memory only.
//
// The file is text: the header line below, then one "KEY=true" or
// "KEY=false" per line, keys in sorted order. It is replaced as a whole on
// every write, through a temporary file in the same directory that is
// flushed to disk before it is renamed over the old one, so that whenever
// the process is killed the file holds either the old or the new values.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include <unicode/uchar.h>

#include "host/atomic_file.h"
#include "platform/sim/appkit_objects.h"
#include "platform/sim/journal.h"
#include "platform/sim/machine_state.h"
#include "platform/sim/property_values.h"
#include "platform/sim/string.h"
#include "platform/sim/user_defaults_domains.h"

namespace sim {

namespace {

constexpr const char* kHeader = "# halvorin-sim user defaults 1";

class UserDefaults final : public Object {
public:
    // The standard defaults: the agent's own domain, the store below.
    UserDefaults() : Object(Kind::other) { makeImmortal(); }
    // A domain of its own, by name.
    explicit UserDefaults(std::string suite) : Object(Kind::other), suite_(std::move(suite)) {}
    const std::optional<std::string>& suite() const { return suite_; }

private:
    std::optional<std::string> suite_;
};

DefaultsStore& store() { return machineState().defaults; }

// Why a key cannot be written as a line of the file, or null if it can.
const char* unstorableKey(const std::string& key) {
    if (key.empty()) {
        return "the key is empty";
    }
    if (key.find_first_of("=\n\r") != std::string::npos) {
        return "the key holds \"=\" or a line break";
    }
    return nullptr;
}

// Parses the file's text; on failure says which line and what is wrong.
std::optional<std::map<std::string, bool>> parse(const std::string& text, std::string& error) {
    std::map<std::string, bool> values;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (number == 1) {
            if (line != kHeader) {
                error = "line 1: expected the header \"" + std::string(kHeader) + "\"";
                return std::nullopt;
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (equals == std::string::npos || equals == 0 || (value != "true" && value != "false")) {
            error = "line " + std::to_string(number) + ": expected KEY=true or KEY=false";
            return std::nullopt;
        }
        if (!values.emplace(line.substr(0, equals), value == "true").second) {
            error = "line " + std::to_string(number) + ": the key \"" + line.substr(0, equals) +
                    "\" appears twice";
            return std::nullopt;
        }
    }
    if (number == 0) {
        error = "the file is empty";
        return std::nullopt;
    }
    return values;
}

std::map<std::string, bool> load(const std::string& path, bool& damaged) {
    damaged = false;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 && errno == ENOENT) {
        return {};  // nothing stored yet
    }
    std::string text;
    std::string error;
    if (fd < 0) {
        error = std::string("cannot open it (") + std::strerror(errno) + ")";
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                error = std::string("cannot read it (") + std::strerror(errno) + ")";
                break;
            }
        }
        ::close(fd);
        if (error.empty()) {
            if (auto values = parse(text, error)) {
                return *values;
            }
            // Only a file that could be read is kept aside: it is the one
            // that holds something a user may want back.
            damaged = true;
        }
    }
    std::fprintf(stderr, "sim: defaults file %s: %s; reading it as empty%s\n", path.c_str(),
                 error.c_str(), damaged ? (" (the next write keeps it as " + path + ".damaged)").c_str() : "");
    return {};
}

// Replaces the file with the whole store; on failure the old file stays as
// it was and the reason is reported.
void save() {
    DefaultsStore& s = store();
    if (!s.path) {
        return;
    }
    const std::string& path = *s.path;
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, value] : s.values) {
        if (unstorableKey(key) == nullptr) {
            text += key + (value ? "=true\n" : "=false\n");
        }
    }
    // A damaged file that was read as empty is kept beside the new one.
    std::string error;
    if (!host::replaceFileAtomically(path, text, error, s.keepDamaged ? path + ".damaged" : std::string())) {
        std::fprintf(stderr, "sim: defaults file %s: cannot write it (%s); the values stay for this run only\n",
                     path.c_str(), error.c_str());
        return;
    }
    s.keepDamaged = false;
}

std::string keyOf(mac::NSStringRef key) { return stringFrom(key)->utf8(); }

// What boolForKey: reads from a value stored as another type, as the
// platform coerces it: a number is true when it is not zero (1 and 1.0 are
// true); a string is true when it says "YES" or "true" (in any case) or
// holds a decimal integer other than zero ("1"), false when it says "NO",
// "false" or "0" and for any other text.
bool coercedBool(const DefaultsDomainValue& value) {
    struct Read {
        bool operator()(bool flag) const { return flag; }
        bool operator()(long long integer) const { return integer != 0; }
        bool operator()(double floating) const { return floating != 0.0; }
        bool operator()(const std::u16string& text) const {
            if (equalIgnoringAsciiCase(text, u"YES") || equalIgnoringAsciiCase(text, u"true")) {
                return true;
            }
            // The integer the text begins with, past white space and a sign.
            std::size_t at = 0;
            while (at < text.size() && u_isUWhiteSpace(text[at])) {
                ++at;
            }
            if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
                ++at;
            }
            for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
                if (text[at] != u'0') {
                    return true;
                }
            }
            return false;
        }
        static bool equalIgnoringAsciiCase(const std::u16string& text, std::u16string_view word) {
            if (text.size() != word.size()) {
                return false;
            }
            for (std::size_t i = 0; i < text.size(); ++i) {
                const char16_t c = text[i] >= u'a' && text[i] <= u'z' ? text[i] - u'a' + u'A' : text[i];
                const char16_t w = word[i] >= u'a' && word[i] <= u'z' ? word[i] - u'a' + u'A' : word[i];
                if (c != w) {
                    return false;
                }
            }
            return true;
        }
    };
    return std::visit(Read{}, value);
}

const UserDefaults* defaultsFrom(mac::NSUserDefaultsRef defaults) {
    return appkitObject<UserDefaults>(defaults, Kind::other);
}

// The domain of its own behind a suite's defaults; aborts for the standard
// defaults, which hold booleans only.
std::map<std::string, DefaultsDomainValue>& suiteDomain(mac::NSUserDefaultsRef defaults, const char* operation) {
    const UserDefaults* object = defaultsFrom(defaults);
    if (!object->suite()) {
        std::fprintf(stderr, "sim: %s on the standard user defaults, which hold booleans only\n", operation);
        std::abort();
    }
    return store().domains[*object->suite()];
}

}  // namespace

void useDefaultsFile(const std::string& path) {
    DefaultsStore& s = store();
    bool damaged = false;
    s.values = load(path, damaged);
    s.path = path;
    s.keepDamaged = damaged;
}

void useInMemoryDefaults() { store() = DefaultsStore{}; }

void setDefault(const std::string& key, std::optional<bool> value) {
    if (const char* why = unstorableKey(key)) {
        throw std::invalid_argument("defaults key \"" + key + "\" cannot be stored: " + why);
    }
    DefaultsStore& s = store();
    if (value) {
        s.values[key] = *value;
    } else {
        s.values.erase(key);
    }
    save();
}

std::map<std::string, bool> defaultsSnapshot() { return store().values; }

mac::NSUserDefaultsRef newUserDefaultsWithSuiteName(std::string_view suiteName) {
    if (suiteName.empty()) {
        return nullptr;
    }
    return handle<mac::NSUserDefaultsRef>(new UserDefaults(std::string(suiteName)));
}

void setIntegerForKey(mac::NSUserDefaultsRef defaults, long long value, mac::NSStringRef key) {
    if (defaults != nullptr && key != nullptr) {
        suiteDomain(defaults, "setInteger:forKey:")[keyOf(key)] = value;
    }
}

void setDoubleForKey(mac::NSUserDefaultsRef defaults, double value, mac::NSStringRef key) {
    if (defaults != nullptr && key != nullptr) {
        suiteDomain(defaults, "setDouble:forKey:")[keyOf(key)] = value;
    }
}

void setObjectForKey(mac::NSUserDefaultsRef defaults, mac::NSObjectRef value, mac::NSStringRef key) {
    if (defaults == nullptr || key == nullptr) {
        return;
    }
    std::map<std::string, DefaultsDomainValue>& domain = suiteDomain(defaults, "setObject:forKey:");
    if (value == nullptr) {
        // A nil value removes the key, as removeObjectForKey: does.
        domain.erase(keyOf(key));
        return;
    }
    const Object* object = objectFrom(value);
    if (object->kind() == Kind::string) {
        domain[keyOf(key)] = static_cast<const String*>(object)->text();
        return;
    }
    if (object->kind() == Kind::number) {
        const auto* number = static_cast<const Number*>(object);
        switch (number->type()) {
        case Number::Type::boolean:
            domain[keyOf(key)] = number->integer() != 0;
            return;
        case Number::Type::integer:
            domain[keyOf(key)] = static_cast<long long>(number->integer());
            return;
        case Number::Type::floating:
            domain[keyOf(key)] = number->floating();
            return;
        }
    }
    std::fprintf(stderr, "sim: setObject:forKey: with a %s, which the simulated defaults do not hold\n",
                 kindName(object->kind()));
    std::abort();
}

void removePersistentDomainForName(std::string_view domainName) {
    store().domains.erase(std::string(domainName));
}

}  // namespace sim

namespace mac {

NSUserDefaultsRef standardUserDefaults() {
    static auto* defaults = new sim::UserDefaults;
    return sim::handle<NSUserDefaultsRef>(defaults);
}

bool boolForKey(NSUserDefaultsRef defaults, NSStringRef key) {
    if (defaults == nullptr || key == nullptr) {
        return false;
    }
    const sim::UserDefaults* object = sim::defaultsFrom(defaults);
    if (object->suite()) {
        const auto& domain = sim::store().domains[*object->suite()];
        const auto found = domain.find(sim::keyOf(key));
        return found != domain.end() && sim::coercedBool(found->second);
    }
    const auto& values = sim::store().values;
    const auto found = values.find(sim::keyOf(key));
    return found != values.end() && found->second;
}

void setBool(NSUserDefaultsRef defaults, bool value, NSStringRef key) {
    if (defaults == nullptr || key == nullptr) {
        return;
    }
    const sim::UserDefaults* object = sim::defaultsFrom(defaults);
    if (object->suite()) {
        // A domain of its own: kept in memory, not in the agent's file.
        sim::store().domains[*object->suite()][sim::keyOf(key)] = value;
        return;
    }
    const std::string name = sim::keyOf(key);
    sim::store().values[name] = value;
    if (const char* why = sim::unstorableKey(name)) {
        std::fprintf(stderr, "sim: defaults key \"%s\" is kept for this run only: %s\n", name.c_str(), why);
    }
    sim::save();
    sim::Observation written{sim::Observation::What::defaultsWritten, {}, {},
                             name + (value ? "=true" : "=false"), 0};
    sim::Journal::instance().record(std::move(written));
}

}  // namespace mac
