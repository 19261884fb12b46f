// The user defaults: a store of boolean values in memory, optionally kept in
// a file so that they survive from one run of the simulator to the next.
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

#include "host/atomic_file.h"
#include "platform/sim/appkit_objects.h"
#include "platform/sim/journal.h"
#include "platform/sim/machine_state.h"
#include "platform/sim/string.h"

namespace sim {

namespace {

constexpr const char* kHeader = "# halvorin-sim user defaults 1";

class UserDefaults final : public Object {
public:
    UserDefaults() : Object(Kind::other) { makeImmortal(); }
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
    if (const char* why = sim::unstorableKey(name)) {
        std::fprintf(stderr, "sim: defaults key \"%s\" is kept for this run only: %s\n", name.c_str(), why);
    }
    sim::save();
    sim::Observation written{sim::Observation::What::defaultsWritten, {}, {},
                             name + (value ? "=true" : "=false"), 0};
    sim::Journal::instance().record(std::move(written));
}

}  // namespace mac
