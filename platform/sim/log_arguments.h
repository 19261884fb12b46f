// The arguments of one unified-log message, kept as the platform keeps them:
// the raw values, taken by the format's conversions when the message is
// written, and turned into text only when the message is read. Writing a
// message thus costs no formatting and no allocation, which is what lets the
// event-tap callback log.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

struct LogArguments {
    static constexpr std::size_t kMaxValues = 8;
    static constexpr std::size_t kStringBytes = 160;

    enum class Type : std::uint8_t { signedInteger, unsignedInteger, floating, string, pointer };
    struct Value {
        Type type;
        union {
            long long signedInteger;
            unsigned long long unsignedInteger;
            double floating;
            std::size_t stringOffset;  // into `strings`, NUL-terminated
            const void* pointer;
        };
    };

    Value values[kMaxValues];
    std::size_t count = 0;
    // The text of %s arguments, copied: the caller's buffers may be gone by
    // the time the message is read. Cut when full.
    char strings[kStringBytes];
    std::size_t stringsUsed = 0;
    // A conversion the sim does not model (%n, %Lf, wide characters, or
    // more than kMaxValues values); the message then reads as its format.
    bool unsupported = false;
};

// Takes the arguments that `format`'s conversions name, in order, from
// `arguments`. `format` is a printf format.
void captureLogArguments(const char* format, va_list arguments, LogArguments& captured);

// The message as printf would have formatted it.
std::string formatLogMessage(const char* format, const LogArguments& captured);

}  // namespace sim
