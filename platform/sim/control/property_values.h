// Simulated Foundation values: dictionaries, numbers, data, arrays and
// character sets, as the registry hands out property dictionaries and as the
// agent builds option dictionaries.
//
// Every container retains what it holds and releases it when it goes. The
// string operations of device/foundation_values.h are implemented over
// these, with ICU doing the Unicode work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <unicode/uniset.h>

#include "device/foundation_values.h"
#include "platform/core_foundation.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/string.h"

namespace sim {

class SharedProperties;

// Whether two texts hold the same code units.
bool sameText(std::u16string_view a, std::u16string_view b);

// A dictionary with string keys, in insertion order. Keys are compared as
// UTF-16 code units, as CFEqual compares strings.
class Dictionary final : public Object {
public:
    Dictionary() : Object(Kind::dictionary) {}
    // A dictionary whose entries are, to begin with, those shared values,
    // each retained as any dictionary retains what it holds. Its list of
    // entries is read from there until it changes.
    explicit Dictionary(std::shared_ptr<const SharedProperties> shared);
    ~Dictionary() override;

    // Stores `value` under `key`, retaining both; an existing value under an
    // equal key is released and replaced.
    void set(String* key, Object* value);
    // The same, with a key made from UTF-8 text.
    void set(std::string_view keyUtf8, Object* value);
    // The value under a key, borrowed, or null.
    Object* find(std::u16string_view key) const;
    Object* find(std::string_view keyUtf8) const;
    std::size_t size() const { return entries().size(); }
    const std::vector<std::pair<String*, Object*>>& entries() const;

private:
    std::vector<std::pair<String*, Object*>> entries_;
    std::shared_ptr<const SharedProperties> shared_;
    // While the entries are exactly the shared ones the list is read from
    // there and entries_ stays empty; the first set() copies it over.
    bool sharedUnchanged_ = false;
};

// A number that remembers what it was made from: an integer, a
// floating-point value or a boolean.
class Number final : public Object {
public:
    enum class Type : std::uint8_t { integer, floating, boolean };

    static Number* newInteger(std::int64_t value);
    static Number* newFloating(double value);
    static Number* newBoolean(bool value);

    Type type() const { return type_; }
    std::int64_t integer() const { return integer_; }
    double floating() const { return floating_; }

private:
    Number(Type type, std::int64_t integer, double floating)
        : Object(Kind::number), type_(type), integer_(integer), floating_(floating) {}
    Type type_;
    std::int64_t integer_;  // integer and boolean (1 or 0)
    double floating_;       // floating
};

// The process-wide boolean constants (kCFBooleanTrue / kCFBooleanFalse):
// immortal, never counted.
Number* sharedBoolean(bool value);

// Bytes, for every property value that is neither a string nor a number.
class Data final : public Object {
public:
    explicit Data(std::vector<std::uint8_t> bytes) : Object(Kind::data), bytes_(std::move(bytes)) {}
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// An ordered list of values, each retained.
class Array final : public Object {
public:
    Array() : Object(Kind::array) {}
    ~Array() override;
    void append(Object* value);
    const std::vector<Object*>& values() const { return values_; }

private:
    std::vector<Object*> values_;
};

// A set of code points, for trimming.
class CharacterSet final : public Object {
public:
    // `pattern` is an ICU set pattern such as "[:Zs:]" or "[a-z]"; an
    // invalid one is a programming fault and aborts.
    explicit CharacterSet(std::string_view pattern);
    const icu::UnicodeSet& set() const { return set_; }

private:
    icu::UnicodeSet set_;
};

inline Dictionary* dictionaryFrom(mac::CFDictionaryRef handle) {
    return as<Dictionary>(handle, Kind::dictionary);
}
inline Number* numberFrom(mac::NSNumberRef handle) { return as<Number>(handle, Kind::number); }

// A property value as a test or a scenario writes it. A string is UTF-8
// text; "data" is raw bytes, standing for every value of the "anything else"
// kind.
struct PropertyValue {
    using Bytes = std::vector<std::uint8_t>;
    std::variant<std::string, std::int64_t, double, bool, Bytes> value;

    PropertyValue(const char* text) : value(std::string(text)) {}
    PropertyValue(std::string text) : value(std::move(text)) {}
    PropertyValue(int integer) : value(std::int64_t{integer}) {}
    PropertyValue(long integer) : value(static_cast<std::int64_t>(integer)) {}
    PropertyValue(long long integer) : value(static_cast<std::int64_t>(integer)) {}
    PropertyValue(double floating) : value(floating) {}
    PropertyValue(bool boolean) : value(boolean) {}
    static PropertyValue data(Bytes bytes) {
        PropertyValue result(0);
        result.value = std::move(bytes);
        return result;
    }
};

using PropertyList = std::vector<std::pair<std::string, PropertyValue>>;

// A new object (one reference, the caller's) for a value: a String, a Number
// or a Data.
Object* newPropertyObject(const PropertyValue& value);

// A new dictionary of those properties, owned by the caller (CFRelease it).
// A key given twice keeps its last value.
mac::CFDictionaryRef newPropertyDictionary(const PropertyList& properties);

// Property values made once by the machine (a registry entry's) and shared
// by every dictionary it hands out, as immutable values may be: a copy then
// costs one dictionary and a reference to each key and value, not a new
// object for each. The keys and values are the machine's objects (see
// Object::handToMachine): the registry holds one reference to each, every
// dictionary sharing them one more, and the ledger counts the process's
// references, so a value the process keeps is outstanding and a release of
// one it holds no reference to is an over-release, as with any other
// object. A key given twice keeps its last value.
class SharedProperties {
public:
    explicit SharedProperties(const PropertyList& properties);
    ~SharedProperties();
    SharedProperties(const SharedProperties&) = delete;
    SharedProperties& operator=(const SharedProperties&) = delete;

    const std::vector<std::pair<String*, Object*>>& entries() const { return entries_; }

private:
    std::vector<std::pair<String*, Object*>> entries_;
};

}  // namespace sim
