#include "tools/defaults_file.h"

#include <filesystem>
#include <system_error>

#include "tools/file_io.h"
#include "tools/scenario_lexer.h"
#include "tools/syntax_error.h"
#include "tools/text_escape.h"

namespace scenario {

std::variant<Defaults, Diagnostic> parseDefaults(const std::string& name, std::string_view text) {
    Defaults defaults;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) newline = text.size();
        std::string_view line = text.substr(start, newline - start);
        start = newline + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        try {
            checkLineBytes(line);
            const std::vector<Argument> arguments = splitArguments(line);
            if (arguments.empty()) continue;
            const Argument& entry = arguments[0];
            if (arguments.size() != 1 || !entry.value) {
                throw SyntaxError{"expected KEY=true or KEY=false"};
            }
            if (entry.key.quoted ? entry.key.text.empty() : !isBareWord(entry.key.text)) {
                throw SyntaxError{"bad key '" + entry.key.text + "'"};
            }
            const Atom& value = *entry.value;
            if (value.quoted || (value.text != "true" && value.text != "false")) {
                throw SyntaxError{"a stored default is true or false"};
            }
            if (defaults.contains(entry.key.text)) {
                throw SyntaxError{"key " + keyText(entry.key.text) + " given twice"};
            }
            defaults[entry.key.text] = value.text == "true";
        } catch (const SyntaxError& error) {
            return Diagnostic{name, number, error.message};
        }
    }
    return defaults;
}

std::variant<Defaults, Diagnostic> readDefaultsFile(const std::string& path) {
    std::error_code code;
    if (!std::filesystem::exists(path, code) && !code) return Defaults{};
    std::string error;
    const auto text = readWholeFile(path, error);
    if (!text) return Diagnostic{path, 0, "cannot read the defaults file: " + error};
    return parseDefaults(path, *text);
}

std::string defaultsFileText(const Defaults& defaults) {
    std::string text = "# halvorin-sim: the simulated user defaults\n";
    for (const auto& [key, value] : defaults) {
        text += keyText(key) + (value ? "=true\n" : "=false\n");
    }
    return text;
}

bool DefaultsKeeper::keep(const Defaults& now, std::string& error) {
    if (!path_ || now == stored_) return true;
    std::string reason;
    if (!replaceFileAtomically(*path_, defaultsFileText(now), reason)) {
        error = "cannot write " + *path_ + ": " + reason;
        return false;
    }
    stored_ = now;
    return true;
}

}  // namespace scenario
