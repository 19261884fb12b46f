// The user defaults: the agent's own domain, a store of boolean values in
// memory, optionally kept in a file so that they survive from one run of the
// simulator to the next; and domains of their own (suites), in memory only.
//
// The file (control/defaults_file.h) is replaced as a whole on every write,
// through a temporary file in the same directory that is flushed to disk
// before it is renamed over the old one, so that whenever the process is
// killed the file holds either the old or the new values.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <unicode/uchar.h>

#include "platform/sim/control/atomic_file.h"
#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/control/defaults_file.h"
#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "platform/sim/control/user_defaults_domains.h"

namespace sim {

namespace {

// What a damaged file is kept as, beside it, at the first write.
constexpr const char* kDamagedSuffix = ".damaged";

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

// The name the first write will keep a damaged file under: the first free
// one beside the link's target, as sim::disk::replaceFileAtomically picks it.
std::string asideName(const std::string& path) {
    std::string target;
    std::string error;
    if (!sim::disk::linkTarget(path, target, error)) {
        target = path;
    }
    const std::string base = target + kDamagedSuffix;
    for (int number = 0;; ++number) {
        const std::string name = number == 0 ? base : base + "." + std::to_string(number);
        std::error_code code;
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, code)) || number == 9999) {
            return name;
        }
    }
}

// Replaces the file with the whole store. A failure leaves the file as it
// was, is kept for the machine to take (takeDefaultsWriteFailure), and
// returns false. So is a store whose file would be larger than a run reads
// back: it is not written, so that the next run does not refuse the file.
bool save() {
    DefaultsStore& s = store();
    if (!s.path) {
        return true;
    }
    const std::string& path = *s.path;
    for (const auto& [key, value] : s.values) {
        // Only the agent's own writes can get here with such a key: nothing
        // else lets one in.
        if (const char* why = sim::disk::unstorableDefaultsKey(key)) {
            s.writeFailure = "cannot write " + path + ": the key \"" + key + "\" cannot be a line of it (" + why + ")";
            return false;
        }
    }
    const std::string text = sim::disk::defaultsFileText(s.values);
    if (const std::string tooLarge = sim::disk::defaultsFileSizeProblem(text.size()); !tooLarge.empty()) {
        s.writeFailure = "cannot write " + path + ": the file would be " + tooLarge + " (" +
                         std::to_string(text.size()) + " bytes), which no run reads back";
        return false;
    }
    // A damaged file that was read as empty is kept beside the new one.
    std::string error;
    if (!sim::disk::replaceFileAtomically(path, text, error, s.keepDamaged ? kDamagedSuffix : std::string())) {
        s.writeFailure = "cannot write " + path + ": " + error;
        return false;
    }
    s.keepDamaged = false;
    return true;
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
        std::fprintf(stderr, "halvorin-sim: %s on the standard user defaults, which hold booleans only\n", operation);
        std::abort();
    }
    return store().domains[*object->suite()];
}

}  // namespace

DefaultsFileUse useDefaultsFile(const std::string& path) {
    DefaultsFileUse use;
    const sim::disk::DefaultsFileRead read = sim::disk::readDefaultsFile(path);
    if (read.outcome == sim::disk::DefaultsFileRead::Outcome::refused) {
        use.refused = read.problem;
        return use;
    }
    DefaultsStore& s = store();
    s = DefaultsStore{};
    s.path = path;
    if (read.outcome == sim::disk::DefaultsFileRead::Outcome::read) {
        auto parsed = sim::disk::parseDefaultsFile(read.text);
        if (auto* values = std::get_if<sim::disk::DefaultsValues>(&parsed)) {
            s.values = std::move(*values);
        } else {
            // Only a file that could be read is kept aside: it is the one
            // that holds something a user may want back.
            use.damage = std::get<sim::disk::DefaultsFileDamage>(std::move(parsed));
            use.keptAs = asideName(path);
            s.keepDamaged = true;
        }
    }
    return use;
}

std::optional<std::string> takeDefaultsWriteFailure() { return std::exchange(store().writeFailure, std::nullopt); }

void useInMemoryDefaults() { store() = DefaultsStore{}; }

void setDefault(const std::string& key, std::optional<bool> value) {
    if (const char* why = sim::disk::unstorableDefaultsKey(key)) {
        throw std::invalid_argument("defaults key \"" + key + "\" cannot be stored: " + why);
    }
    DefaultsStore& s = store();
    std::optional<bool> before;
    if (const auto found = s.values.find(key); found != s.values.end()) {
        before = found->second;
    }
    auto put = [&s, &key](std::optional<bool> next) {
        if (next) {
            s.values[key] = *next;
        } else {
            s.values.erase(key);
        }
    };
    put(value);
    // Another program's write that cannot be kept changes nothing, in the
    // file or here.
    if (!save()) {
        put(before);
    }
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
    std::fprintf(stderr, "halvorin-sim: setObject:forKey: with a %s, which the simulated defaults do not hold\n",
                 kindName(object->kind()));
    std::abort();
}

void removePersistentDomainForName(std::string_view domainName) {
    store().domains.erase(std::string(domainName));
}

mac::NSUserDefaultsRef standardDefaultsHandle() {
    static auto* defaults = new UserDefaults;
    return handle<mac::NSUserDefaultsRef>(defaults);
}

bool defaultsBool(mac::NSUserDefaultsRef defaults, mac::NSStringRef key) {
    if (defaults == nullptr || key == nullptr) {
        return false;
    }
    const UserDefaults* object = defaultsFrom(defaults);
    if (object->suite()) {
        const auto& domain = store().domains[*object->suite()];
        const auto found = domain.find(keyOf(key));
        return found != domain.end() && coercedBool(found->second);
    }
    const auto& values = store().values;
    const auto found = values.find(keyOf(key));
    return found != values.end() && found->second;
}

void setDefaultsBool(mac::NSUserDefaultsRef defaults, bool value, mac::NSStringRef key) {
    if (defaults == nullptr || key == nullptr) {
        return;
    }
    const UserDefaults* object = defaultsFrom(defaults);
    if (object->suite()) {
        // A domain of its own: kept in memory, not in the agent's file.
        store().domains[*object->suite()][keyOf(key)] = value;
        return;
    }
    const std::string name = keyOf(key);
    store().values[name] = value;
    save();
    Observation written{Observation::What::defaultsWritten, {}, {},
                             name + (value ? "=true" : "=false"), 0};
    Journal::instance().record(std::move(written));
}

}  // namespace sim
