#include "platform/sim/control/string.h"
#include "platform/sim/values/interned_string.h"

#include <unicode/ustring.h>

#include <map>
#include <memory>

namespace sim {

std::u16string utf16FromUtf8(std::string_view utf8) {
    std::u16string out(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                         &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD,
                         nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::string utf8FromUtf16(std::u16string_view utf16) {
    std::string out(utf16.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                       reinterpret_cast<const UChar*>(utf16.data()),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::string String::utf8() const { return utf8FromUtf16(text_); }

String* newString(std::string_view utf8) { return new String(utf16FromUtf8(utf8)); }

std::string utf8Of(mac::NSStringRef handle) {
    return handle == nullptr ? std::string() : stringFrom(handle)->utf8();
}

String* internedString(const char* utf8) {
    // Interned, so the same text is the same object, as literals are.
    static auto* table = new std::map<std::string, String*, std::less<>>;
    auto found = table->find(std::string_view(utf8));
    if (found == table->end()) {
        String* string = newString(utf8);
        string->makeImmortal();
        found = table->emplace(utf8, string).first;
    }
    return found->second;
}

}  // namespace sim
