#include "simulator/scenario_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simulator/noted_signals.h"

namespace simulator {

using namespace scenario;

namespace {

constexpr std::size_t kChunk = 1 << 16;

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The folder of the temporary file, and how a message names it: one that
// TMPDIR names is the user's choice, and the message says it came from there.
struct TemporaryFolder {
    std::string path;
    std::string shown;
};

TemporaryFolder temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && *folder != '\0') return {folder, std::string("TMPDIR=") + folder};
    return {"/tmp", "/tmp"};
}

// An unnamed temporary file, gone with its descriptor.
int unnamedTemporaryFile() {
    std::string pattern = temporaryFolder().path + "/halvorin-sim-input.XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor >= 0) ::unlink(pattern.c_str());
    return descriptor;
}

// "cannot keep standard input for the run in TMPDIR=/gone: REASON", the
// reason from errno.
std::string cannotKeep(const std::string& shown) {
    const int reason = errno;
    return "cannot keep " + shown + " for the run in " + temporaryFolder().shown + ": " + std::strerror(reason);
}

}  // namespace

ScenarioStream::ScenarioStream(std::string file, std::string name, int descriptor, bool owned)
    : file_(std::move(file)), name_(std::move(name)), descriptor_(descriptor), owned_(owned), reader_(name_) {}

ScenarioStream::~ScenarioStream() {
    if (owned_) ::close(descriptor_);
    if (spool_ >= 0) ::close(spool_);
}

std::unique_ptr<ScenarioStream> ScenarioStream::open(const std::string& file, int standardInput,
                                                     std::string& error) {
    const bool fromStandardInput = file == "-";
    // The open of a FIFO waits for a writer; a signal the simulator acts on
    // ends the wait.
    int descriptor = standardInput;
    if (!fromStandardInput) {
        do {
            descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR && simulator::notedSignal() == 0);
    }
    const std::string shown = fromStandardInput ? "standard input" : file;
    if (descriptor < 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ScenarioStream> stream(new ScenarioStream(
        shown, fromStandardInput ? std::string(kStandardInputName) : file, descriptor, !fromStandardInput));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        error = "cannot read " + shown + ": " + std::strerror(EISDIR);
        return nullptr;
    }
    // A regular file is read again from where it began; anything else is
    // kept as it comes.
    if (!S_ISREG(status.st_mode) || ::lseek(descriptor, 0, SEEK_CUR) < 0) {
        stream->spool_ = unnamedTemporaryFile();
        if (stream->spool_ < 0) {
            error = cannotKeep(shown);
            return nullptr;
        }
        stream->spooling_ = true;
    }
    return stream;
}

std::variant<std::optional<LineSplitter::Piece>, CommandSource::Failure> ScenarioStream::nextLine() {
    while (true) {
        if (auto line = splitter_.next()) return line;
        if (atEnd_) return splitter_.rest();
        char chunk[kChunk];
        const ssize_t count = ::read(descriptor_, chunk, sizeof chunk);
        // Given up at a signal the simulator acts on, so that it can stop.
        if (count < 0 && errno == EINTR && simulator::notedSignal() == 0) continue;
        if (count < 0) return Failure{"cannot read " + file_ + ": " + std::strerror(errno)};
        if (count == 0) {
            atEnd_ = true;
            continue;
        }
        if (spooling_ && !writeAll(spool_, chunk, static_cast<std::size_t>(count))) {
            return Failure{cannotKeep(file_)};
        }
        splitter_.append(std::string_view(chunk, static_cast<std::size_t>(count)));
    }
}

std::optional<ScenarioStream::Failure> ScenarioStream::check() {
    // Where the second reading begins: the spool's start, or where the
    // input stood (standard input may be a file read part-way already).
    const off_t start = spooling_ ? 0 : ::lseek(descriptor_, 0, SEEK_CUR);
    while (true) {
        auto line = nextLine();
        if (auto* failure = std::get_if<Failure>(&line)) return std::move(*failure);
        const auto& piece = std::get<std::optional<LineSplitter::Piece>>(line);
        if (!piece) break;
        if (auto error = reader_.feed(piece->text, piece->ended).error) return Failure{std::move(*error)};
    }
    // The second time through reads what the first one read.
    if (spooling_) {
        if (owned_) ::close(descriptor_);
        descriptor_ = spool_;
        owned_ = true;
        spool_ = -1;
        spooling_ = false;
    }
    if (::lseek(descriptor_, start, SEEK_SET) < 0) {
        return Failure{"cannot read " + file_ + " again: " + std::strerror(errno)};
    }
    splitter_ = LineSplitter{};
    reader_ = IncrementalReader(name_);
    atEnd_ = false;
    return std::nullopt;
}

CommandSource::Next ScenarioStream::next() {
    while (true) {
        auto line = nextLine();
        if (auto* failure = std::get_if<Failure>(&line)) return std::move(*failure);
        const auto& piece = std::get<std::optional<LineSplitter::Piece>>(line);
        if (!piece) return End{};
        IncrementalReader::Line read = reader_.feed(piece->text, piece->ended);
        // Only a file changed since its check can have an error now.
        if (read.error) return Failure{std::move(*read.error)};
        if (read.command) return std::move(*read.command);
    }
}

}  // namespace simulator
