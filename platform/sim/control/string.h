// Simulated strings: immutable UTF-16 text, as the platform's strings are.
#pragma once

#include <string>
#include <string_view>

#include "platform/core_foundation.h"
#include "platform/sim/control/object.h"

namespace sim {

class String final : public Object {
public:
    explicit String(std::u16string text) : Object(Kind::string), text_(std::move(text)) {}
    const std::u16string& text() const { return text_; }
    std::string utf8() const;

private:
    std::u16string text_;
};

// A new string (one reference, owned by the caller) from UTF-8 text;
// ill-formed sequences become U+FFFD.
String* newString(std::string_view utf8);
std::u16string utf16FromUtf8(std::string_view utf8);
std::string utf8FromUtf16(std::u16string_view utf16);

inline String* stringFrom(mac::NSStringRef handle) {
    return as<String>(handle, Kind::string);
}
inline mac::NSStringRef stringHandle(String* string) {
    return handle<mac::NSStringRef>(string);
}
// The text of a platform string, as UTF-8; "" for null.
std::string utf8Of(mac::NSStringRef handle);

}  // namespace sim
