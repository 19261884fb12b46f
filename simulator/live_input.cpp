#include "simulator/live_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace simulator {

using namespace scenario;

LiveInput::LiveInput(std::string name, int descriptor)
    : name_(std::move(name)), descriptor_(descriptor), reader_(name_) {}

std::optional<CommandSource::Next> LiveInput::feed(const LineSplitter::Piece& line) {
    IncrementalReader::Line read = reader_.feed(line.text, line.ended);
    if (read.error) return Failure{std::move(*read.error)};
    if (read.command) return std::move(*read.command);
    return std::nullopt;
}

CommandSource::Next LiveInput::next() {
    while (true) {
        while (auto line = lines_.next()) {
            if (auto next = feed(*line)) return std::move(*next);
        }
        if (atEnd_) {
            if (auto line = lines_.rest()) {
                if (auto next = feed(*line)) return std::move(*next);
            }
            return End{};
        }
        if (!readable_) {
            readable_ = true;
            return AwaitInput{descriptor_};
        }
        readable_ = false;
        char chunk[1 << 16];
        const ssize_t count = ::read(descriptor_, chunk, sizeof chunk);
        if (count < 0) {
            // A signal, or nothing after all: wait again.
            if (errno == EINTR || errno == EAGAIN) continue;
            return Failure{"cannot read " + name_ + ": " + std::strerror(errno)};
        }
        if (count == 0) {
            atEnd_ = true;
        } else {
            lines_.append(std::string_view(chunk, static_cast<std::size_t>(count)));
        }
    }
}

}  // namespace simulator
