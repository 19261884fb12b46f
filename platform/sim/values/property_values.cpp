#include "platform/sim/control/property_values.h"

#include <unicode/uchar.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>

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
