#include "simulator/scenario_text.h"

#include <utility>

namespace simulator {

using namespace scenario;

ScenarioText::ScenarioText(std::string name, std::string_view text)
    : name_(std::move(name)), text_(text), reader_(name_) {}

std::optional<Diagnostic> ScenarioText::check() {
    IncrementalReader reader(name_);
    for (std::size_t start = 0; start < text_.size();) {
        const TextLine line = nextTextLine(text_, start);
        if (auto error = reader.feed(line.raw, !line.ending.empty()).error) return error;
    }
    return std::nullopt;
}

std::variant<std::optional<ScenarioCommand>, Diagnostic> ScenarioText::readOn(ScenarioCommand* owner) {
    while (position_ < text_.size()) {
        const TextLine line = nextTextLine(text_, position_);
        IncrementalReader::Line read = reader_.feed(line.raw, !line.ending.empty());
        // Checked already: the text is the one read through.
        if (read.error) return std::move(*read.error);
        if (read.command) return std::move(read.command);
        if (read.kind == LineKind::expected && owner != nullptr) {
            owner->expected.push_back(std::move(read.expected));
            owner->expectedLines.push_back(read.number);
        }
    }
    return std::optional<ScenarioCommand>();
}

CommandSource::Next ScenarioText::next() {
    if (!started_) {
        started_ = true;
        // Before the first command there are only comments and blank lines.
        auto first = readOn(nullptr);
        if (auto* error = std::get_if<Diagnostic>(&first)) return Failure{std::move(*error)};
        pending_ = std::get<std::optional<ScenarioCommand>>(std::move(first));
    }
    if (!pending_) return End{};
    ScenarioCommand current = std::move(*pending_);
    pending_.reset();
    auto following = readOn(&current);
    if (auto* error = std::get_if<Diagnostic>(&following)) return Failure{std::move(*error)};
    pending_ = std::get<std::optional<ScenarioCommand>>(std::move(following));
    return current;
}

}  // namespace simulator
