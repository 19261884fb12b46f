#include "platform/sim/log_arguments.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace sim {

namespace {

enum class Length : std::uint8_t { none, hh, h, l, ll, j, z, t, L };

// One conversion of a format: where it starts and ends, and what it takes.
struct Conversion {
    const char* begin;  // the '%'
    const char* end;    // one past the conversion character
    int starArguments;  // '*' widths and precisions, each an int argument
    Length length;
    char conversion;    // 0 when the format ends inside the conversion
};

Conversion parseConversion(const char* percent) {
    Conversion c{percent, percent + 1, 0, Length::none, 0};
    const char* p = percent + 1;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) {
        ++p;
    }
    if (*p == '*') {
        ++c.starArguments;
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++c.starArguments;
            ++p;
        }
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
    }
    switch (*p) {
    case 'h':
        c.length = p[1] == 'h' ? Length::hh : Length::h;
        p += p[1] == 'h' ? 2 : 1;
        break;
    case 'l':
        c.length = p[1] == 'l' ? Length::ll : Length::l;
        p += p[1] == 'l' ? 2 : 1;
        break;
    case 'j': c.length = Length::j; ++p; break;
    case 'z': c.length = Length::z; ++p; break;
    case 't': c.length = Length::t; ++p; break;
    case 'L': c.length = Length::L; ++p; break;
    default: break;
    }
    c.conversion = *p;
    c.end = *p == '\0' ? p : p + 1;
    return c;
}

LogArguments::Value signedValue(long long v) {
    LogArguments::Value value{LogArguments::Type::signedInteger, {}};
    value.signedInteger = v;
    return value;
}

LogArguments::Value unsignedValue(unsigned long long v) {
    LogArguments::Value value{LogArguments::Type::unsignedInteger, {}};
    value.unsignedInteger = v;
    return value;
}

// Copies a %s argument's text into the captured strings, cut when full.
std::size_t keepString(LogArguments& captured, const char* text) {
    if (text == nullptr) {
        text = "(null)";
    }
    const std::size_t offset = captured.stringsUsed;
    const std::size_t room = LogArguments::kStringBytes - offset;
    if (room <= 1) {
        // Full: the argument reads as empty.
        captured.strings[LogArguments::kStringBytes - 1] = '\0';
        return LogArguments::kStringBytes - 1;
    }
    const std::size_t length = strnlen(text, room - 1);
    std::memcpy(captured.strings + offset, text, length);
    captured.strings[offset + length] = '\0';
    captured.stringsUsed = offset + length + 1;
    return offset;
}

// What a format's conversions take, in order: worked out once per format, as
// the platform's compiler does for each message, so that a write only walks
// this list.
struct Layout {
    struct Item {
        std::uint8_t starArguments;
        Length length;
        char conversion;
    };
    Item items[LogArguments::kMaxValues];
    std::size_t count = 0;
    bool unsupported = false;
};

Layout layoutOf(const char* format) {
    Layout layout;
    std::size_t values = 0;
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        const Conversion c = parseConversion(p);
        p = c.end;
        if (c.conversion == '%') {
            continue;
        }
        const bool modelled =
            c.conversion != '\0' && std::strchr("diucoxXfFeEgGaAsp", c.conversion) != nullptr &&
            !(c.length == Length::L) && !(c.length == Length::l && (c.conversion == 'c' || c.conversion == 's'));
        values += static_cast<std::size_t>(c.starArguments) + 1;
        if (!modelled || values > LogArguments::kMaxValues) {
            layout.unsupported = true;
            return layout;
        }
        layout.items[layout.count++] = {static_cast<std::uint8_t>(c.starArguments), c.length, c.conversion};
    }
    return layout;
}

// Formats are string literals, so their addresses name them. A program logs
// with few; one beyond the table's room is worked out at every write.
const Layout& cachedLayoutOf(const char* format, Layout& scratch) {
    struct Known {
        const char* format;
        Layout layout;
    };
    static Known known[32];
    static std::size_t knownCount = 0;
    for (std::size_t i = 0; i < knownCount; ++i) {
        if (known[i].format == format) {
            return known[i].layout;
        }
    }
    if (knownCount < std::size(known)) {
        known[knownCount] = {format, layoutOf(format)};
        return known[knownCount++].layout;
    }
    scratch = layoutOf(format);
    return scratch;
}

LogArguments::Value signedArgument(Length length, va_list* arguments) {
    switch (length) {
    case Length::l:
    case Length::z: return signedValue(va_arg(*arguments, long));
    case Length::ll: return signedValue(va_arg(*arguments, long long));
    case Length::j: return signedValue(va_arg(*arguments, std::intmax_t));
    case Length::t: return signedValue(va_arg(*arguments, std::ptrdiff_t));
    default: return signedValue(va_arg(*arguments, int));
    }
}

LogArguments::Value unsignedArgument(Length length, va_list* arguments) {
    switch (length) {
    case Length::l: return unsignedValue(va_arg(*arguments, unsigned long));
    case Length::ll: return unsignedValue(va_arg(*arguments, unsigned long long));
    case Length::j: return unsignedValue(va_arg(*arguments, std::uintmax_t));
    case Length::z:
    case Length::t: return unsignedValue(va_arg(*arguments, std::size_t));
    default: return unsignedValue(va_arg(*arguments, unsigned int));
    }
}

}  // namespace

void captureLogArguments(const char* format, va_list callerArguments, LogArguments& captured) {
    // A copy of its own, so that it can be handed on by pointer.
    va_list arguments;
    va_copy(arguments, callerArguments);
    Layout scratch;
    const Layout& layout = cachedLayoutOf(format, scratch);
    captured.count = 0;
    captured.stringsUsed = 0;
    captured.unsupported = layout.unsupported;
    if (layout.unsupported) {
        va_end(arguments);
        return;
    }
    for (std::size_t i = 0; i < layout.count; ++i) {
        const Layout::Item& item = layout.items[i];
        for (int star = 0; star < item.starArguments; ++star) {
            captured.values[captured.count++] = signedValue(va_arg(arguments, int));
        }
        LogArguments::Value value{};
        switch (item.conversion) {
        case 'c':
            value = signedValue(va_arg(arguments, int));
            break;
        case 'd':
        case 'i':
            value = signedArgument(item.length, &arguments);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            value = unsignedArgument(item.length, &arguments);
            break;
        case 's':
            value.type = LogArguments::Type::string;
            value.stringOffset = keepString(captured, va_arg(arguments, const char*));
            break;
        case 'p':
            value.type = LogArguments::Type::pointer;
            value.pointer = va_arg(arguments, const void*);
            break;
        default:  // the floating-point conversions
            value.type = LogArguments::Type::floating;
            value.floating = va_arg(arguments, double);
            break;
        }
        captured.values[captured.count++] = value;
    }
    va_end(arguments);
}

std::string formatLogMessage(const char* format, const LogArguments& captured) {
    if (captured.unsupported) {
        return format;
    }
    std::string text;
    std::size_t next = 0;
    const char* from = format;
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        text.append(from, p);
        const Conversion c = parseConversion(p);
        p = c.end;
        from = c.end;
        if (c.conversion == '%') {
            text += '%';
            continue;
        }
        // One conversion at a time, with its own flags, width and precision.
        const std::string conversionText(c.begin, c.end);
        int stars[2] = {0, 0};
        for (int i = 0; i < c.starArguments; ++i) {
            stars[i] = static_cast<int>(captured.values[next++].signedInteger);
        }
        const LogArguments::Value& value = captured.values[next++];
        char piece[512];
        auto print = [&](auto argument) {
            if (c.starArguments == 2) {
                std::snprintf(piece, sizeof piece, conversionText.c_str(), stars[0], stars[1], argument);
            } else if (c.starArguments == 1) {
                std::snprintf(piece, sizeof piece, conversionText.c_str(), stars[0], argument);
            } else {
                std::snprintf(piece, sizeof piece, conversionText.c_str(), argument);
            }
        };
        // Each value goes back at the type its conversion names, as printf
        // reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        switch (value.type) {
        case LogArguments::Type::signedInteger:
            switch (c.length) {
            case Length::l:
            case Length::z: print(static_cast<long>(value.signedInteger)); break;
            case Length::ll: print(value.signedInteger); break;
            case Length::j: print(static_cast<std::intmax_t>(value.signedInteger)); break;
            case Length::t: print(static_cast<std::ptrdiff_t>(value.signedInteger)); break;
            default: print(static_cast<int>(value.signedInteger)); break;
            }
            break;
        case LogArguments::Type::unsignedInteger:
            switch (c.length) {
            case Length::l: print(static_cast<unsigned long>(value.unsignedInteger)); break;
            case Length::ll: print(value.unsignedInteger); break;
            case Length::j: print(static_cast<std::uintmax_t>(value.unsignedInteger)); break;
            case Length::z:
            case Length::t: print(static_cast<std::size_t>(value.unsignedInteger)); break;
            default: print(static_cast<unsigned int>(value.unsignedInteger)); break;
            }
            break;
        case LogArguments::Type::floating: print(value.floating); break;
        case LogArguments::Type::string: print(captured.strings + value.stringOffset); break;
        case LogArguments::Type::pointer: print(value.pointer); break;
        }
#pragma GCC diagnostic pop
        text += piece;
    }
    text.append(from);
    return text;
}

}  // namespace sim
