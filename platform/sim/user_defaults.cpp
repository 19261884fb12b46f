// The user defaults: a store of boolean values in memory, optionally kept in
// a file so that they survive from one run of the simulator to the next.
//
// The file (host/defaults_file.h) is replaced as a whole on every write,
// through a temporary file in the same directory that is flushed to disk
// before it is renamed over the old one, so that whenever the process is
// killed the file holds either the old or the new values.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "host/atomic_file.h"
#include "host/defaults_file.h"
#include "platform/sim/appkit_objects.h"
#include "platform/sim/journal.h"
#include "platform/sim/machine_state.h"
#include "platform/sim/string.h"

namespace sim {

namespace {

// What a damaged file is kept as, beside it, at the first write.
constexpr const char* kDamagedSuffix = ".damaged";

class UserDefaults final : public Object {
public:
    UserDefaults() : Object(Kind::other) { makeImmortal(); }
};

DefaultsStore& store() { return machineState().defaults; }

// The name the first write will keep a damaged file under: the first free
// one beside the link's target, as host::replaceFileAtomically picks it.
std::string asideName(const std::string& path) {
    std::string target;
    std::string error;
    if (!host::linkTarget(path, target, error)) {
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
// was and is kept for the machine to take (takeDefaultsWriteFailure).
void save() {
    DefaultsStore& s = store();
    if (!s.path) {
        return;
    }
    const std::string& path = *s.path;
    for (const auto& [key, value] : s.values) {
        // Only the agent's own writes can get here with such a key: nothing
        // else lets one in.
        if (const char* why = host::unstorableDefaultsKey(key)) {
            s.writeFailure = "cannot write " + path + ": the key \"" + key + "\" cannot be a line of it (" + why + ")";
            return;
        }
    }
    // A damaged file that was read as empty is kept beside the new one.
    std::string error;
    if (!host::replaceFileAtomically(path, host::defaultsFileText(s.values), error,
                                     s.keepDamaged ? kDamagedSuffix : std::string())) {
        s.writeFailure = "cannot write " + path + ": " + error;
        return;
    }
    s.keepDamaged = false;
}

std::string keyOf(mac::NSStringRef key) { return stringFrom(key)->utf8(); }

}  // namespace

DefaultsFileUse useDefaultsFile(const std::string& path) {
    DefaultsFileUse use;
    const host::DefaultsFileRead read = host::readDefaultsFile(path);
    if (read.outcome == host::DefaultsFileRead::Outcome::refused) {
        use.refused = read.problem;
        return use;
    }
    DefaultsStore& s = store();
    s = DefaultsStore{};
    s.path = path;
    if (read.outcome == host::DefaultsFileRead::Outcome::read) {
        auto parsed = host::parseDefaultsFile(read.text);
        if (auto* values = std::get_if<host::DefaultsValues>(&parsed)) {
            s.values = std::move(*values);
        } else {
            // Only a file that could be read is kept aside: it is the one
            // that holds something a user may want back.
            use.damage = std::get<host::DefaultsFileDamage>(std::move(parsed));
            use.keptAs = asideName(path);
            s.keepDamaged = true;
        }
    }
    return use;
}

std::optional<std::string> takeDefaultsWriteFailure() { return std::exchange(store().writeFailure, std::nullopt); }

void useInMemoryDefaults() { store() = DefaultsStore{}; }

void setDefault(const std::string& key, std::optional<bool> value) {
    if (const char* why = host::unstorableDefaultsKey(key)) {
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
    sim::appkitObject<sim::UserDefaults>(defaults, sim::Kind::other);
    const auto& values = sim::store().values;
    const auto found = values.find(sim::keyOf(key));
    return found != values.end() && found->second;
}

void setBool(NSUserDefaultsRef defaults, bool value, NSStringRef key) {
    if (defaults == nullptr || key == nullptr) {
        return;
    }
    sim::appkitObject<sim::UserDefaults>(defaults, sim::Kind::other);
    const std::string name = sim::keyOf(key);
    sim::store().values[name] = value;
    sim::save();
    sim::Observation written{sim::Observation::What::defaultsWritten, {}, {},
                             name + (value ? "=true" : "=false"), 0};
    sim::Journal::instance().record(std::move(written));
}

}  // namespace mac
