// The CadMouse property rules on arbitrary property dictionaries.
//
// Each input decodes into a dictionary holding the five keys the rules read,
// near misses of them and other keys, with values of every kind: strings of
// any UTF-8 or UTF-16 (ill-formed too, with white space and non-ASCII
// letters), integers, floating-point values (NaN, infinities, huge ones),
// booleans, data, arrays and dictionaries. Beyond not crashing:
// - the answer equals that of the reference decision below, written from the
//   rules' plain description with ICU alone and none of the sim's string
//   code;
// - the reasons' form of the rules agrees: no reason exactly when the rules
//   accept, and otherwise the first rule the reference finds failing, in
//   words of printable ASCII on one line;
// - the same dictionary gets the same answer twice, and is left as it was
//   (same values, same reference counts);
// - once the call's autorelease pool is drained and the dictionary released,
//   no object is left in the ledger and no fault was counted.
//
// Input, front to back (bytes past the end read as 0):
//   entry*                          at most kMaxEntries
//   entry   := key kind value
//   key     := K; K & 15 in 0..9: the five keys, (K & 15) % 5;
//              10..14: kExtraKeys; 15: L (L & 15) then L raw bytes of UTF-8
//   kind    := V % 8: 0 UTF-8 string, 1 UTF-16 string, 2 integer,
//              3 floating, 4 boolean, 5 data, 6 array, 7 dictionary
//   string  := N (N & 15) piece*N
//   piece   := P % 6 then: 0 fragment index, case (0 as is, 1 upper,
//              2 lower, 3 swapped); 1 white-space table index; 2 letter
//              table index; 3 one ASCII byte; 4 one raw unit (a byte in
//              UTF-8, two bytes little-endian in UTF-16); 5 three bytes
//              little-endian, any code point (surrogates included)
//   integer := S; S < table size: kIntegers[S], otherwise 8 bytes LE
//   float   := S; S < table size: kFloatings[S], otherwise 8 bytes LE bits
//   boolean := B & 1
//   data    := L (L & 15) then L bytes
//   array   := N (N & 3) UTF-8 strings
//   dictionary := N (N & 3) entries, one level deep (no arrays or
//              dictionaries inside: those kinds become data)
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/cadmouse_rules.h"
#include "device/recognition_reasons.h"
#include "fuzz/byte_reader.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"

namespace {

using fuzzing::ByteReader;

constexpr std::size_t kMaxEntries = 24;

// ---- Making the input ------------------------------------------------------

const char* const kRuleKeys[] = {"Manufacturer", "Product", "Transport", "PrimaryUsagePage", "PrimaryUsage"};
// Keys the rules must ignore, some of them one character away from theirs.
const char* const kExtraKeys[] = {"manufacturer", "Product ", "TRANSPORT", "VendorID", "PrimaryUsagePages"};

const std::u32string_view kFragments[] = {
    U"3Dconnexion", U"3dconnexion ", U"3D connexion", U"CadMouse", U"cadmouse ",
    U"CadMouseX",   U"Pro",          U"Wireless",     U"Compact",  U"USB",
    U"Bluetooth",   U"Low Energy",   U"LowEnergy",    U"LE",       U"Inc.",
    U" ",           U"  ",           U"Logitech",     U"SPI",      U"BluetoothLowEnergy",
};

// The platform's white-space-and-newline set, and characters that look like
// white space or are treated as such elsewhere but are not in that set.
const char32_t kSpaces[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001,
    0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029,
    0x202F, 0x205F, 0x3000, 0x200B,
    // Not in the set:
    0x001C, 0x001F, 0x180E, 0x200C, 0x2060, 0xFEFF, 0x00AD, 0x0000,
};

// Letters whose case mapping is not one ASCII letter to another: dotted and
// dotless i, Kelvin sign, final sigma, look-alikes, fullwidth forms,
// combining marks, a ligature, titlecase, a supplementary character.
const char32_t kLetters[] = {
    0x0130, 0x0131, 0x0049, 0x212A, 0x03A3, 0x03C3, 0x0399, 0x039F, 0x0441, 0x043E, 0x0456,
    0x00C9, 0x1E9E, 0x00DF, 0xFB00, 0x01C5, 0xFF23, 0xFF55, 0x0307, 0x0301, 0x1F5B1, 0x10400,
};

const std::int64_t kIntegers[] = {
    0, 1, 2, -1, 6, 13, 0x80000001LL, 4294967297LL, 4294967298LL, -4294967295LL,
    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
};

const double kFloatings[] = {
    1.0, 2.0, 1.5, 2.999999, 1.9999999999999998, 0.9999999, -0.5, -0.0, 0.0,
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    1e300, -1e300, 4294967297.0, 4294967298.5, 2147483647.5, 2147483648.0, -2147483648.5,
    -2147483649.0, 9223372036854775808.0, std::numeric_limits<double>::denorm_min(),
};

template <class T, std::size_t N>
const T& pick(const T (&table)[N], std::uint8_t index) {
    return table[index % N];
}

char32_t changeCase(char32_t c, std::uint8_t mode) {
    const bool upper = c >= U'A' && c <= U'Z';
    const bool lower = c >= U'a' && c <= U'z';
    switch (mode & 3) {
    case 1: return lower ? c - 32 : c;
    case 2: return upper ? c + 32 : c;
    case 3: return lower ? c - 32 : upper ? c + 32 : c;
    default: return c;
    }
}

// Text as it is put into the dictionary: UTF-8 bytes or UTF-16 units.
class TextBuilder {
public:
    explicit TextBuilder(bool utf16) : utf16_(utf16) {}

    void codePoint(char32_t c) {
        if (utf16_) {
            UChar units[U16_MAX_LENGTH];
            int32_t length = 0;
            U16_APPEND_UNSAFE(units, length, static_cast<UChar32>(c));
            utf16Text_.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(length));
        } else {
            // Unsafe on purpose: a surrogate code point becomes its
            // three-byte (ill-formed) encoding.
            std::uint8_t bytes[U8_MAX_LENGTH];
            int32_t length = 0;
            U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
            utf8Text_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        }
    }
    void rawUnit(ByteReader& in) {
        if (utf16_) {
            utf16Text_.push_back(static_cast<char16_t>(in.littleEndian(2)));
        } else {
            utf8Text_.push_back(static_cast<char>(in.byte()));
        }
    }
    std::string utf8Text_;
    std::u16string utf16Text_;

private:
    bool utf16_;
};

void readText(ByteReader& in, TextBuilder& text) {
    const int pieces = in.byte() & 15;
    for (int i = 0; i < pieces; ++i) {
        switch (in.byte() % 6) {
        case 0: {
            const std::u32string_view fragment = pick(kFragments, in.byte());
            const std::uint8_t mode = in.byte();
            for (char32_t c : fragment) {
                text.codePoint(changeCase(c, mode));
            }
            break;
        }
        case 1: text.codePoint(pick(kSpaces, in.byte())); break;
        case 2: text.codePoint(pick(kLetters, in.byte())); break;
        case 3: text.codePoint(in.byte() & 0x7F); break;
        case 4: text.rawUnit(in); break;
        default: text.codePoint(static_cast<char32_t>(in.littleEndian(3) % 0x110000)); break;
        }
    }
}

std::string readRawKey(ByteReader& in) {
    std::string key;
    for (int length = in.byte() & 15; length > 0; --length) {
        key.push_back(static_cast<char>(in.byte()));
    }
    return key;
}

std::vector<std::uint8_t> readBytes(ByteReader& in) {
    std::vector<std::uint8_t> bytes;
    for (int length = in.byte() & 15; length > 0; --length) {
        bytes.push_back(in.byte());
    }
    return bytes;
}

// ---- The reference decision ------------------------------------------------

// What the rules can tell of a value.
struct ReferenceValue {
    enum class Kind { string, number, other } kind = Kind::other;
    std::u16string text;              // a string's characters
    std::optional<std::int64_t> integer;  // a number's 32-bit integer value, if it has one
};

std::u16string utf16FromUtf8(const std::string& utf8) {
    // Sized for the worst case: every byte one unit.
    std::u16string text(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &length,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "reference: UTF-8 conversion failed: %s\n", u_errorName(status));
        std::abort();
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// "Converted to a 32-bit signed integer, a floating-point value truncated
// toward zero": a value that has no such integer (NaN, infinite, out of
// range) is no integer at all, and so never the one a rule asks for.
std::optional<std::int64_t> int32Of(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return value;
}
std::optional<std::int64_t> int32Of(double value) {
    if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);  // truncates toward zero
}

// What the platform trims: Core Foundation's table of its white-space-and-
// newline set (CFUniChar.c, isWhitespace and isNewline), which is Unicode's
// White_Space with U+200B (zero width space) added.
bool isWhiteSpace(UChar32 c) {
    return c == 0x0020 || (c >= 0x0009 && c <= 0x000D) || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u16string trimmed(const std::u16string& text) {
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    int32_t begin = 0;
    int32_t end = static_cast<int32_t>(text.size());
    while (begin < end) {
        int32_t next = begin;
        UChar32 c;
        U16_NEXT(units, next, end, c);
        if (!isWhiteSpace(c)) {
            break;
        }
        begin = next;
    }
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U16_PREV(units, begin, previous, c);
        if (!isWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// The default lowercase mapping: the root locale, no language's tailoring.
std::u16string lowercased(const std::u16string& text) {
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = u_strToLower(nullptr, 0, source, size, "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        std::fprintf(stderr, "reference: lower-casing failed: %s\n", u_errorName(status));
        std::abort();
    }
    std::u16string lowered(static_cast<std::size_t>(needed) + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t written = u_strToLower(reinterpret_cast<UChar*>(lowered.data()),
                                         static_cast<int32_t>(lowered.size()), source, size, "", &status);
    if (U_FAILURE(status) || written != needed) {
        std::fprintf(stderr, "reference: lower-casing failed: %s\n", u_errorName(status));
        std::abort();
    }
    lowered.resize(static_cast<std::size_t>(written));
    return lowered;
}

bool startsWith(const std::u16string& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The dictionary as the rules see it: for each key, the value stored last.
using ReferenceDictionary = std::vector<std::pair<std::u16string, ReferenceValue>>;

const ReferenceValue* lookUp(const ReferenceDictionary& dictionary, std::u16string_view key) {
    const ReferenceValue* found = nullptr;
    for (const auto& [entryKey, value] : dictionary) {
        if (entryKey == key) {
            found = &value;
        }
    }
    return found;
}

using halvorin::CadMouseRule;

// Manufacturer, Product and Transport strings; PrimaryUsagePage 1 and
// PrimaryUsage 2 as numbers; then the maker "3dconnexion" exactly once
// trimmed and lower-cased; the product, trimmed and lower-cased with one
// leading "3dconnexion " dropped, "cadmouse" or beginning with "cadmouse ";
// the transport, trimmed, lower-cased and without its U+0020 spaces, "usb",
// "bluetooth" or "bluetoothlowenergy". The first of these that fails, in
// this order; nothing when all hold.
std::optional<CadMouseRule> referenceFirstFailure(const ReferenceDictionary& dictionary) {
    const ReferenceValue* strings[3];
    const char16_t* const stringKeys[] = {u"Manufacturer", u"Product", u"Transport"};
    const CadMouseRule stringKinds[] = {CadMouseRule::manufacturerIsText, CadMouseRule::productIsText,
                                        CadMouseRule::transportIsText};
    for (int i = 0; i < 3; ++i) {
        strings[i] = lookUp(dictionary, stringKeys[i]);
        if (strings[i] == nullptr || strings[i]->kind != ReferenceValue::Kind::string) {
            return stringKinds[i];
        }
    }
    const ReferenceValue* page = lookUp(dictionary, u"PrimaryUsagePage");
    const ReferenceValue* usage = lookUp(dictionary, u"PrimaryUsage");
    if (page == nullptr || page->kind != ReferenceValue::Kind::number) {
        return CadMouseRule::usagePageIsNumber;
    }
    if (usage == nullptr || usage->kind != ReferenceValue::Kind::number) {
        return CadMouseRule::usageIsNumber;
    }
    if (page->integer != std::optional<std::int64_t>(1)) {
        return CadMouseRule::usagePageIsGenericDesktop;
    }
    if (usage->integer != std::optional<std::int64_t>(2)) {
        return CadMouseRule::usageIsMouse;
    }

    const std::u16string maker = lowercased(trimmed(strings[0]->text));
    std::u16string product = lowercased(trimmed(strings[1]->text));
    if (startsWith(product, u"3dconnexion ")) {
        product.erase(0, 12);
    }
    std::u16string transport = lowercased(trimmed(strings[2]->text));
    std::erase(transport, u' ');

    if (maker != u"3dconnexion") {
        return CadMouseRule::maker;
    }
    if (product != u"cadmouse" && !startsWith(product, u"cadmouse ")) {
        return CadMouseRule::product;
    }
    if (transport != u"usb" && transport != u"bluetooth" && transport != u"bluetoothlowenergy") {
        return CadMouseRule::transport;
    }
    return std::nullopt;
}

// ---- One input -------------------------------------------------------------

// A value that newPropertyDictionary cannot make (UTF-16 text, arrays,
// dictionaries), stored into the dictionary after it is built.
struct LateValue {
    std::string key;
    sim::Object* object;  // one reference, ours
};

struct Decoded {
    sim::PropertyList list;
    std::vector<LateValue> late;
    ReferenceDictionary listReference;
    ReferenceDictionary lateReference;
};

std::string readKey(ByteReader& in) {
    const int selector = in.byte() & 15;
    if (selector < 10) {
        return kRuleKeys[selector % 5];
    }
    if (selector < 15) {
        return kExtraKeys[selector - 10];
    }
    return readRawKey(in);
}

sim::Object* newUtf8String(ByteReader& in) {
    TextBuilder text(false);
    readText(in, text);
    return sim::newString(text.utf8Text_);
}

void readEntries(ByteReader& in, std::size_t limit, bool nested, Decoded& out);

void readEntry(ByteReader& in, bool nested, Decoded& out) {
    const std::string key = readKey(in);
    std::u16string referenceKey = utf16FromUtf8(key);
    int kind = in.byte() % 8;
    if (nested && kind >= 6) {
        kind = 5;
    }
    ReferenceValue reference;
    auto plain = [&](sim::PropertyValue value) {
        out.list.emplace_back(key, std::move(value));
        out.listReference.emplace_back(std::move(referenceKey), std::move(reference));
    };
    auto late = [&](sim::Object* object) {
        out.late.push_back({key, object});
        out.lateReference.emplace_back(std::move(referenceKey), std::move(reference));
    };
    switch (kind) {
    case 0: {
        TextBuilder text(false);
        readText(in, text);
        reference.kind = ReferenceValue::Kind::string;
        reference.text = utf16FromUtf8(text.utf8Text_);
        plain(sim::PropertyValue(text.utf8Text_));
        break;
    }
    case 1: {
        TextBuilder text(true);
        readText(in, text);
        reference.kind = ReferenceValue::Kind::string;
        reference.text = text.utf16Text_;
        late(new sim::String(text.utf16Text_));
        break;
    }
    case 2: {
        const std::uint8_t selector = in.byte();
        const std::int64_t value = selector < std::size(kIntegers) ? kIntegers[selector]
                                                                   : static_cast<std::int64_t>(in.littleEndian(8));
        reference.kind = ReferenceValue::Kind::number;
        reference.integer = int32Of(value);
        plain(sim::PropertyValue(static_cast<long long>(value)));
        break;
    }
    case 3: {
        const std::uint8_t selector = in.byte();
        const double value = selector < std::size(kFloatings) ? kFloatings[selector] : in.floating();
        reference.kind = ReferenceValue::Kind::number;
        reference.integer = int32Of(value);
        plain(sim::PropertyValue(value));
        break;
    }
    case 4: {
        const bool value = (in.byte() & 1) != 0;
        reference.kind = ReferenceValue::Kind::number;
        reference.integer = value ? 1 : 0;
        plain(sim::PropertyValue(value));
        break;
    }
    case 5: plain(sim::PropertyValue::data(readBytes(in))); break;
    case 6: {
        auto* array = new sim::Array;
        for (int count = in.byte() & 3; count > 0; --count) {
            sim::Object* element = newUtf8String(in);
            array->append(element);
            element->release();
        }
        late(array);
        break;
    }
    default: {
        // A dictionary inside: its keys are not the outer one's, whatever
        // they are called.
        Decoded inner;
        readEntries(in, in.byte() & 3, true, inner);
        auto* dictionary = sim::dictionaryFrom(sim::newPropertyDictionary(inner.list));
        for (LateValue& value : inner.late) {
            dictionary->set(value.key, value.object);
            value.object->release();
        }
        late(dictionary);
        break;
    }
    }
}

void readEntries(ByteReader& in, std::size_t limit, bool nested, Decoded& out) {
    for (std::size_t i = 0; i < limit && !in.atEnd(); ++i) {
        readEntry(in, nested, out);
    }
}

std::string escaped(std::u16string_view text) {
    std::string out;
    char unit[16];
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
            out += unit;
        }
    }
    return out;
}

void describe(const ReferenceDictionary& dictionary) {
    for (const auto& [key, value] : dictionary) {
        std::fprintf(stderr, "  \"%s\" = ", escaped(key).c_str());
        switch (value.kind) {
        case ReferenceValue::Kind::string: std::fprintf(stderr, "string \"%s\"\n", escaped(value.text).c_str()); break;
        case ReferenceValue::Kind::number:
            if (value.integer) {
                std::fprintf(stderr, "number, integer value %lld\n", static_cast<long long>(*value.integer));
            } else {
                std::fprintf(stderr, "number with no 32-bit integer value\n");
            }
            break;
        case ReferenceValue::Kind::other: std::fprintf(stderr, "neither string nor number\n"); break;
        }
    }
}

[[noreturn]] void fail(const char* what, const ReferenceDictionary& dictionary) {
    std::fprintf(stderr, "property_rules_fuzzer: %s\nDictionary, in the order stored:\n", what);
    describe(dictionary);
    std::fprintf(stderr, "Ledger: %s\n", sim::Ledger::instance().describe().c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::Ledger& ledger = sim::Ledger::instance();
    if (ledger.outstanding() != 0) {
        std::fprintf(stderr, "property_rules_fuzzer: %s left from an earlier input\n", ledger.describe().c_str());
        std::abort();
    }
    ByteReader in(data, size);
    Decoded decoded;
    readEntries(in, kMaxEntries, false, decoded);

    ReferenceDictionary reference = decoded.listReference;
    reference.insert(reference.end(), decoded.lateReference.begin(), decoded.lateReference.end());

    mac::CFDictionaryRef properties = sim::newPropertyDictionary(decoded.list);
    sim::Dictionary* dictionary = sim::dictionaryFrom(properties);
    for (LateValue& value : decoded.late) {
        dictionary->set(value.key, value.object);
        value.object->release();
    }

    // What the dictionary holds before the rules look at it.
    const std::size_t objectsBefore = ledger.outstanding();
    std::vector<std::pair<const sim::Object*, long>> counts{{dictionary, dictionary->retainCount()}};
    for (const auto& [key, value] : dictionary->entries()) {
        counts.emplace_back(key, key->retainCount());
        counts.emplace_back(value, value->retainCount());
    }

    bool first = false;
    bool second = false;
    std::optional<halvorin::UnmetCadMouseRule> unmet;
    {
        mac::AutoreleasePool pool;
        first = halvorin::matchesCadMouseProperties(properties);
        unmet = halvorin::firstUnmetCadMouseRule(properties);
        second = halvorin::matchesCadMouseProperties(properties);
    }

    const std::optional<CadMouseRule> expectedFailure = referenceFirstFailure(reference);
    const bool expected = !expectedFailure.has_value();
    if (first != expected) {
        fail(expected ? "rejected, but the rules accept it" : "accepted, but the rules reject it", reference);
    }
    if (second != first) {
        fail("the same dictionary got two different answers", reference);
    }
    if (unmet.has_value() == first) {
        fail(first ? "accepted, but the reasons name a failing rule" : "rejected, but the reasons name no rule",
             reference);
    }
    if (unmet) {
        if (unmet->rule != *expectedFailure) {
            fail("the reasons name another rule than the first that fails", reference);
        }
        if (unmet->reason.empty()) {
            fail("the reason is empty", reference);
        }
        for (char c : unmet->reason) {
            if (c < 0x20 || c >= 0x7F) {
                fail("the reason holds a character that is not printable ASCII", reference);
            }
        }
    }
    for (const auto& [object, count] : counts) {
        if (object->retainCount() != count) {
            fail("the decision changed a reference count in the dictionary", reference);
        }
    }
    if (ledger.outstanding() != objectsBefore) {
        fail("the decision left temporary objects alive after its pool was drained", reference);
    }

    mac::CFRelease(properties);
    if (ledger.outstanding() != 0 || ledger.overReleased() != 0 || ledger.autoreleasedWithoutPool() != 0 ||
        ledger.poolDepth() != 0) {
        fail("objects or faults left in the ledger", reference);
    }
    return 0;
}
