// Numbers and dictionaries as the device rules read a property dictionary:
// the kind of a value, whether a number holds a floating-point value, and
// its 64-bit and double values; an absent key and a value of the wrong kind;
// and, as halvorin-report writes values out, Core Foundation's type of each
// (a boolean apart from the numbers) and the bytes of data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "agent/appkit_services.h"
#include "device/foundation_values.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"

namespace contract {
namespace {

using NumbersTest = ContractTest;

// Two doubles are the same value: NaN matches NaN, and the sign of zero counts.
bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST_F(NumbersTest, WhatANumberHoldsAtTheEdges) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr long long kLowest = std::numeric_limits<long long>::min();
    constexpr long long kHighest = std::numeric_limits<long long>::max();
    struct Case {
        const char* name;
        std::function<mac::NSNumberRef()> make;
        bool floatingPoint;
        long long integer;  // read only from a number that is not floating-point, as the rules do
        double floating;
        const char* onlyAMac;
    };
    const Case cases[] = {
        {"boolean true", [] { return numberWithBool(true); }, false, 1, 1.0, nullptr},
        {"boolean false", [] { return numberWithBool(false); }, false, 0, 0.0, nullptr},
        {"integer 2", [] { return numberWithLongLong(2); }, false, 2, 2.0, nullptr},
        {"integer -1", [] { return numberWithLongLong(-1); }, false, -1, -1.0, nullptr},
        {"integer 2^32 + 1, outside 32 bits", [] { return numberWithLongLong(4294967297LL); }, false,
         4294967297LL, 4294967297.0, nullptr},
        {"the lowest 64-bit integer", [] { return numberWithLongLong(kLowest); }, false, kLowest, -0x1p63,
         nullptr},
        {"the highest 64-bit integer", [] { return numberWithLongLong(kHighest); }, false, kHighest, 0x1p63,
         nullptr},
        {"float 0.1, widened exactly", [] { return numberWithFloat(0.1f); }, true, 0,
         static_cast<double>(0.1f), nullptr},
        {"the largest float", [] { return numberWithFloat(std::numeric_limits<float>::max()); }, true, 0,
         static_cast<double>(std::numeric_limits<float>::max()), nullptr},
        {"double 2.0, an integral value", [] { return numberWithDouble(2.0); }, true, 0, 2.0,
         "that a double of integral value keeps its double type code is not documented"},
        {"double 1e300", [] { return numberWithDouble(1e300); }, true, 0, 1e300, nullptr},
        {"double NaN", [] { return numberWithDouble(std::numeric_limits<double>::quiet_NaN()); }, true, 0,
         std::numeric_limits<double>::quiet_NaN(), nullptr},
        {"double infinity", [] { return numberWithDouble(kInfinity); }, true, 0, kInfinity, nullptr},
        {"double minus infinity", [] { return numberWithDouble(-kInfinity); }, true, 0, -kInfinity, nullptr},
        {"double minus zero", [] { return numberWithDouble(-0.0); }, true, 0, -0.0,
         "that a number keeps the sign of a zero is not documented"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(caseNote(row.name, row.onlyAMac));
        const mac::NSNumberRef number = row.make();
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(mac::isKindOfNSNumber(number));
        EXPECT_FALSE(mac::isKindOfNSString(number));
        EXPECT_EQ(mac::isFloatingPoint(number), row.floatingPoint);
        if (!row.floatingPoint) {
            EXPECT_EQ(mac::longLongValue(number), row.integer);
        }
        EXPECT_TRUE(sameDouble(mac::doubleValue(number), row.floating))
            << mac::doubleValue(number) << " is not " << row.floating;
    }
}

TEST_F(NumbersTest, TheSeamsTrueIsTheBooleanNumber) {
    const auto yes = static_cast<mac::NSNumberRef>(mac::kCFBooleanTrue);
    {
        SCOPED_TRACE(onlyAMacCanSettle("that NSNumber's boolean is the Core Foundation constant itself is not "
                                       "documented"));
        EXPECT_EQ(yes, numberWithBool(true));
    }
    EXPECT_TRUE(mac::isKindOfNSNumber(yes));
    EXPECT_FALSE(mac::isFloatingPoint(yes));
    EXPECT_EQ(mac::longLongValue(yes), 1);
}

TEST_F(NumbersTest, DictionaryLookupAbsentKeysAndWrongKinds) {
    const unsigned char bytes[] = {0x05, 0x01, 0x09, 0x02};
    const mac::NSStringRef product = mac::constantString("Product");
    const mac::NSStringRef usage = mac::constantString("PrimaryUsage");
    const mac::NSStringRef descriptor = mac::constantString("ReportDescriptor");
    const mac::NSStringRef builtIn = mac::constantString("Built-In");
    const mac::CFTypeRef values[] = {mac::constantString("CadMouse"), numberWithLongLong(2),
                                     dataWithBytes(bytes, sizeof bytes), numberWithBool(false)};
    const mac::NSStringRef keys[] = {product, usage, descriptor, builtIn};
    const mac::CFDictionaryRef dictionary = mac::dictionaryWithObjects(values, keys, 4);
    ASSERT_NE(dictionary, nullptr);

    // A key is found by its text, not by being the same object.
    const mac::NSStringRef sameText = mac::stringByAppendingString(mac::constantString("Prod"), mac::constantString("uct"));
    EXPECT_EQ(mac::objectForKey(dictionary, sameText), values[0]);
    EXPECT_EQ(mac::objectForKey(dictionary, usage), values[1]);

    // An absent key has no value, of either kind.
    for (const char* absent : {"product", "Manufacturer", ""}) {
        SCOPED_TRACE(absent);
        const mac::NSObjectRef value = mac::objectForKey(dictionary, mac::constantString(absent));
        EXPECT_EQ(value, nullptr);
        EXPECT_FALSE(mac::isKindOfNSString(value));
        EXPECT_FALSE(mac::isKindOfNSNumber(value));
    }

    struct Kind {
        const char* name;
        mac::NSStringRef key;
        bool string;
        bool number;
    };
    const Kind kinds[] = {
        {"a string", product, true, false},
        {"an integer", usage, false, true},
        {"bytes, which are neither", descriptor, false, false},
        {"a boolean, which is a number", builtIn, false, true},
    };
    for (const Kind& row : kinds) {
        SCOPED_TRACE(row.name);
        const mac::NSObjectRef value = mac::objectForKey(dictionary, row.key);
        EXPECT_EQ(mac::isKindOfNSString(value), row.string);
        EXPECT_EQ(mac::isKindOfNSNumber(value), row.number);
    }
}

TEST_F(NumbersTest, CoreFoundationTellsABooleanFromANumberAndDataFromTheRest) {
    const unsigned char bytes[] = {'C', 'a', 'd', 0};
    const mac::CFTypeRef values[] = {numberWithLongLong(1)};
    const mac::NSStringRef keys[] = {mac::constantString("PrimaryUsage")};
    struct Case {
        const char* name;
        mac::CFTypeRef value;
        bool boolean;
        bool data;
        bool array;
        bool dictionary;
    };
    const Case cases[] = {
        {"boolean true", numberWithBool(true), true, false, false, false},
        {"boolean false", numberWithBool(false), true, false, false, false},
        {"Core Foundation's true", mac::kCFBooleanTrue, true, false, false, false},
        {"integer 1, which reads as true does", numberWithLongLong(1), false, false, false, false},
        {"integer 0", numberWithLongLong(0), false, false, false, false},
        {"double 1.0", numberWithDouble(1.0), false, false, false, false},
        {"a string", mac::constantString("true"), false, false, false, false},
        {"bytes", dataWithBytes(bytes, sizeof bytes), false, true, false, false},
        {"no bytes", dataWithBytes(bytes, 0), false, true, false, false},
        {"a dictionary", mac::dictionaryWithObjects(values, keys, 1), false, false, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.value, nullptr);
        const mac::CFTypeID type = mac::CFGetTypeID(row.value);
        EXPECT_EQ(type == mac::CFBooleanGetTypeID(), row.boolean);
        EXPECT_EQ(type == mac::CFDataGetTypeID(), row.data);
        EXPECT_EQ(type == mac::CFArrayGetTypeID(), row.array);
        EXPECT_EQ(type == mac::CFDictionaryGetTypeID(), row.dictionary);
    }
}

TEST_F(NumbersTest, DataHandsOutItsBytes) {
    const unsigned char bytes[] = {'C', 'a', 'd', 'M', 'o', 'u', 's', 'e', 0};
    const auto data = static_cast<mac::CFDataRef>(dataWithBytes(bytes, sizeof bytes));
    ASSERT_EQ(mac::CFDataGetLength(data), static_cast<mac::CFIndex>(sizeof bytes));
    const std::uint8_t* held = mac::CFDataGetBytePtr(data);
    ASSERT_NE(held, nullptr);
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        EXPECT_EQ(held[i], bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(mac::CFDataGetLength(static_cast<mac::CFDataRef>(dataWithBytes(bytes, 0))), 0);
}

}  // namespace
}  // namespace contract
