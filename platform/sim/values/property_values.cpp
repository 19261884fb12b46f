#include "platform/sim/control/property_values.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace sim {

namespace {

// A container that goes while the process is being reclaimed must not touch
// what it holds: those objects may already be gone.
void releaseHeld(Object* object) {
    if (!Ledger::instance().reclaiming()) {
        object->release();
    }
}

}  // namespace

// Equal code units, compared as memory: char_traits<char16_t> compares one
// unit at a time.
bool sameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

Dictionary::Dictionary(std::shared_ptr<const SharedProperties> shared)
    : Object(Kind::dictionary), shared_(std::move(shared)) {
    sharedUnchanged_ = shared_ != nullptr;
    for (const auto& [key, value] : entries()) {
        key->retain();
        value->retain();
    }
}

const std::vector<std::pair<String*, Object*>>& Dictionary::entries() const {
    return sharedUnchanged_ ? shared_->entries() : entries_;
}

Dictionary::~Dictionary() {
    if (Ledger::instance().reclaiming()) {
        return;
    }
    for (const auto& [key, value] : entries()) {
        key->release();
        value->release();
    }
}

void Dictionary::set(String* key, Object* value) {
    if (sharedUnchanged_) {
        // The references to the shared entries are this dictionary's
        // already.
        entries_ = shared_->entries();
        sharedUnchanged_ = false;
    }
    key->retain();
    value->retain();
    for (auto& entry : entries_) {
        if (entry.first->text() == key->text()) {
            entry.first->release();
            entry.second->release();
            entry = {key, value};
            return;
        }
    }
    entries_.emplace_back(key, value);
}

void Dictionary::set(std::string_view keyUtf8, Object* value) {
    String* key = newString(keyUtf8);
    set(key, value);
    key->release();
}

Object* Dictionary::find(std::u16string_view key) const {
    for (const auto& [entryKey, value] : entries()) {
        if (sameText(entryKey->text(), key)) {
            return value;
        }
    }
    return nullptr;
}

Object* Dictionary::find(std::string_view keyUtf8) const { return find(utf16FromUtf8(keyUtf8)); }

Number* Number::newInteger(std::int64_t value) {
    return new Number(Type::integer, value, static_cast<double>(value));
}

Number* Number::newFloating(double value) { return new Number(Type::floating, 0, value); }

Number* Number::newBoolean(bool value) {
    return new Number(Type::boolean, value ? 1 : 0, value ? 1.0 : 0.0);
}

Number* sharedBoolean(bool value) {
    static Number* const constants[2] = {
        [] {
            Number* no = Number::newBoolean(false);
            no->makeImmortal();
            return no;
        }(),
        [] {
            Number* yes = Number::newBoolean(true);
            yes->makeImmortal();
            return yes;
        }(),
    };
    return constants[value ? 1 : 0];
}

Array::~Array() {
    for (Object* value : values_) {
        releaseHeld(value);
    }
}

void Array::append(Object* value) {
    value->retain();
    values_.push_back(value);
}

CharacterSet::CharacterSet(std::string_view pattern) : Object(Kind::characterSet) {
    UErrorCode status = U_ZERO_ERROR;
    set_.applyPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(),
                                                                    static_cast<int32_t>(pattern.size()))),
                      status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "halvorin-sim: invalid character set pattern %.*s: %s\n",
                     static_cast<int>(pattern.size()), pattern.data(), u_errorName(status));
        std::abort();
    }
    set_.freeze();
}

Object* newPropertyObject(const PropertyValue& value) {
    struct Make {
        Object* operator()(const std::string& text) const { return newString(text); }
        Object* operator()(std::int64_t integer) const { return Number::newInteger(integer); }
        Object* operator()(double floating) const { return Number::newFloating(floating); }
        Object* operator()(bool boolean) const { return Number::newBoolean(boolean); }
        Object* operator()(const PropertyValue::Bytes& bytes) const { return new Data(bytes); }
    };
    return std::visit(Make{}, value.value);
}

SharedProperties::SharedProperties(const PropertyList& properties) {
    for (const auto& [keyUtf8, value] : properties) {
        String* key = newString(keyUtf8);
        Object* object = newPropertyObject(value);
        key->handToMachine();
        object->handToMachine();
        bool replaced = false;
        for (auto& entry : entries_) {
            if (entry.first->text() == key->text()) {
                entry.first->releaseForPlatform();
                entry.second->releaseForPlatform();
                entry = {key, object};
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            entries_.emplace_back(key, object);
        }
    }
}

SharedProperties::~SharedProperties() {
    // A dictionary of the process's that still shares them keeps them alive
    // with references of its own.
    for (auto& [key, value] : entries_) {
        key->releaseForPlatform();
        value->releaseForPlatform();
    }
}

mac::CFDictionaryRef newPropertyDictionary(const PropertyList& properties) {
    auto* dictionary = new Dictionary;
    for (const auto& [key, value] : properties) {
        Object* object = newPropertyObject(value);
        dictionary->set(key, object);
        object->release();
    }
    return handle<mac::CFDictionaryRef>(dictionary);
}

}  // namespace sim

// Foundation's value operations, as the device rules use them. A message to
// nil answers nil, 0 or NO, as in Objective-C.
namespace mac {

namespace {

const std::u16string& textOf(NSStringRef string) { return sim::stringFrom(string)->text(); }

// A new string, autoreleased.
NSStringRef autoreleasedString(std::u16string text) {
    auto* string = new sim::String(std::move(text));
    string->autorelease();
    return sim::stringHandle(string);
}

// The receiver itself, unchanged: immutable strings are handed back rather
// than copied, with a reference of their own that the pool gives up.
NSStringRef autoreleasedReceiver(NSStringRef string) {
    sim::Object* object = sim::stringFrom(string);
    object->retain();
    object->autorelease();
    return string;
}

}  // namespace

NSObjectRef objectForKey(CFDictionaryRef dictionary, NSStringRef key) {
    if (dictionary == nullptr || key == nullptr) {
        return nullptr;
    }
    return sim::dictionaryFrom(dictionary)->find(std::u16string_view(textOf(key)));
}

bool isKindOfNSString(NSObjectRef value) {
    return value != nullptr && sim::objectFrom(value)->kind() == sim::Kind::string;
}

bool isKindOfNSNumber(NSObjectRef value) {
    return value != nullptr && sim::objectFrom(value)->kind() == sim::Kind::number;
}

bool isFloatingPoint(NSNumberRef number) {
    return number != nullptr && sim::numberFrom(number)->type() == sim::Number::Type::floating;
}

long long longLongValue(NSNumberRef number) {
    if (number == nullptr) {
        return 0;
    }
    const sim::Number* value = sim::numberFrom(number);
    if (value->type() != sim::Number::Type::floating) {
        return value->integer();
    }
    // Truncated toward zero; what does not fit saturates rather than being
    // undefined, and NaN reads 0.
    const double floating = value->floating();
    if (std::isnan(floating)) {
        return 0;
    }
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (floating >= limit) {
        return std::numeric_limits<long long>::max();
    }
    if (floating < -limit) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(floating);
}

double doubleValue(NSNumberRef number) {
    if (number == nullptr) {
        return 0.0;
    }
    const sim::Number* value = sim::numberFrom(number);
    return value->type() == sim::Number::Type::floating ? value->floating()
                                                        : static_cast<double>(value->integer());
}

NSCharacterSetRef whitespaceAndNewlineCharacterSet() {
    // Core Foundation's own table of the predefined set, as Apple publishes
    // it (CFUniChar.c, isWhitespace and isNewline): tab, U+000A to U+000D,
    // space, U+0085, U+00A0, U+1680, U+2000 to U+200B, U+2028, U+2029,
    // U+202F, U+205F and U+3000. Not Unicode's White_Space property, which
    // leaves out U+200B (zero width space): a name ending in one is trimmed
    // on a Mac.
    static sim::CharacterSet* const set = [] {
        auto* whitespace = new sim::CharacterSet(
            "[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200B\\u2028\\u2029\\u202F\\u205F\\u3000]");
        whitespace->makeImmortal();
        return whitespace;
    }();
    return sim::handle<NSCharacterSetRef>(set);
}

NSStringRef stringByTrimmingCharactersInSet(NSStringRef string, NSCharacterSetRef set) {
    if (string == nullptr) {
        return nullptr;
    }
    if (set == nullptr) {
        return autoreleasedReceiver(string);
    }
    const icu::UnicodeSet& characters = sim::as<sim::CharacterSet>(set, sim::Kind::characterSet)->set();
    const std::u16string& text = textOf(string);
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    // Spans step over whole code points, so a surrogate pair is never split.
    const int32_t begin = characters.span(units, size, USET_SPAN_CONTAINED);
    const int32_t end = begin == size ? size : characters.spanBack(units, size, USET_SPAN_CONTAINED);
    if (begin == 0 && end == size) {
        return autoreleasedReceiver(string);
    }
    return autoreleasedString(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

NSStringRef lowercaseString(NSStringRef string) {
    if (string == nullptr) {
        return nullptr;
    }
    const std::u16string& text = textOf(string);
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    // The root locale: the default mapping, with no language's tailoring
    // (no Turkish dotless i, no Lithuanian dot). Lower-casing may lengthen
    // the text (U+0130 becomes two units), so ask for the size first.
    std::u16string lowered(text.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), size, source, size, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.assign(static_cast<std::size_t>(needed), u'\0');
        status = U_ZERO_ERROR;
        needed = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), needed, source, size, "", &status);
    }
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "halvorin-sim: lower-casing failed: %s\n", u_errorName(status));
        std::abort();
    }
    lowered.resize(static_cast<std::size_t>(needed));
    return autoreleasedString(std::move(lowered));
}

NSStringRef stringByReplacingOccurrencesOfString(NSStringRef string, NSStringRef target,
                                                 NSStringRef replacement) {
    if (string == nullptr) {
        return nullptr;
    }
    const std::u16string& text = textOf(string);
    const std::u16string& what = target == nullptr ? std::u16string() : textOf(target);
    if (what.empty() || text.find(what) == std::u16string::npos) {
        return autoreleasedReceiver(string);
    }
    const std::u16string by = replacement == nullptr ? std::u16string() : textOf(replacement);
    // Left to right, each occurrence found after the previous one ends.
    std::u16string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, from)) {
        result.append(text, from, at - from);
        result += by;
        from = at + what.size();
    }
    result.append(text, from, std::u16string::npos);
    return autoreleasedString(std::move(result));
}

bool isEqualToString(NSStringRef string, NSStringRef other) {
    if (string == nullptr || other == nullptr) {
        return false;
    }
    return sim::sameText(textOf(string), textOf(other));
}

bool hasPrefix(NSStringRef string, NSStringRef prefix) {
    if (string == nullptr || prefix == nullptr) {
        return false;
    }
    const std::u16string& text = textOf(string);
    const std::u16string& start = textOf(prefix);
    // As on the platform, no string begins with the empty string.
    return !start.empty() && text.size() >= start.size() &&
           sim::sameText(std::u16string_view(text).substr(0, start.size()), start);
}

NSUInteger length(NSStringRef string) {
    return string == nullptr ? 0 : static_cast<NSUInteger>(textOf(string).size());
}

NSStringRef substringFromIndex(NSStringRef string, NSUInteger index) {
    if (string == nullptr) {
        return nullptr;
    }
    const std::u16string& text = textOf(string);
    if (index > text.size()) {
        // The platform raises a range exception here: a programming fault.
        std::fprintf(stderr, "halvorin-sim: substringFromIndex: index %lu beyond length %zu\n", index, text.size());
        std::abort();
    }
    if (index == 0) {
        return autoreleasedReceiver(string);
    }
    return autoreleasedString(text.substr(index));
}

}  // namespace mac
