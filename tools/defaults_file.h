// The file that keeps the simulated user defaults across runs (--defaults):
// one `KEY=true` or `KEY=false` a line, keys written as in scenarios (a bare
// word or a quoted string); `#` comments and blank lines are allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tools/diagnostic.h"
#include "tools/machine.h"

namespace scenario {

// The defaults the file holds; a file that does not exist holds none.
std::variant<Defaults, Diagnostic> readDefaultsFile(const std::string& path);

// The defaults in the file's format, keys in order.
std::variant<Defaults, Diagnostic> parseDefaults(const std::string& name, std::string_view text);
std::string defaultsFileText(const Defaults& defaults);

// Writes the defaults to the file (if there is one) whenever they differ
// from what it last holds.
class DefaultsKeeper {
public:
    DefaultsKeeper(std::optional<std::string> path, Defaults stored)
        : path_(std::move(path)), stored_(std::move(stored)) {}

    const Defaults& stored() const { return stored_; }
    // Returns false with the reason in `error` when the file cannot be written.
    bool keep(const Defaults& now, std::string& error);

private:
    std::optional<std::string> path_;
    Defaults stored_;
};

}  // namespace scenario
