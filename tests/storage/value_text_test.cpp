// Whole numbers, booleans and the value item coding as the settings file holds them.
#include <gtest/gtest.h>

#include "tests/storage/test_text.h"

#include <optional>

#include "platform/storage/value_item_coding.h"
#include "platform/storage/value_text.h"

namespace storage {
namespace {

struct IntCase {
    const char* text;
    std::optional<int> value;  // nullopt: conversion error
};

const IntCase kIntCases[] = {
    {"0", 0},
    {"7000", 7000},
    {"+12", 12},
    {"-1", -1},
    {"  42", 42},
    {"$1B58", 7000},
    {"0x1b58", 7000},
    {"X1B58", 7000},
    {"-$10", -16},
    {"$FFFFFFFF", -1},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", std::nullopt},
    {"$100000000", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"12 ", std::nullopt},
    {"1.5", std::nullopt},
    {"abc", std::nullopt},
    {"0b1", std::nullopt},
    {"\xd9\xa3", std::nullopt},  // a digit of another script
};

TEST(StrToInt, ReadsEachCase) {
    for (const IntCase& c : kIntCases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.value) {
            EXPECT_EQ(strToInt(text), *c.value) << c.text;
        } else {
            try {
                strToInt(text);
                ADD_FAILURE() << c.text << ": no conversion error";
            } catch (const EConvertError& error) {
                EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("'%1' is not a valid integer value").arg(text))
                    << c.text;
            }
        }
    }
}

TEST(StrToBoolean, WordsAnyCaseThenWholeNumbers) {
    const QStringList trueWords = booleanWords("TRUE, YES, Y");
    const QStringList falseWords = booleanWords("FALSE, NO, N");
    ASSERT_EQ(trueWords, QStringList({"TRUE", "YES", "Y"}));
    for (const char* text : {"TRUE", "true", "yEs", "y", "1", "-3", "$10"})
        EXPECT_TRUE(strToBoolean(text, trueWords, falseWords)) << text;
    for (const char* text : {"FALSE", "no", "N", "0", "", "$0"})
        EXPECT_FALSE(strToBoolean(text, trueWords, falseWords)) << text;
    for (const char* text : {"maybe", "YESS", "ON"})
        EXPECT_THROW(strToBoolean(text, trueWords, falseWords), EConvertError) << text;
}

TEST(ValueItemCoding, ExclusiveOrWithRepeatingKeyAsLowercaseHex) {
    EXPECT_EQ(encodeValueItem("0", "Lumbr4n"), "7c");                     // '0' ^ 'L'
    EXPECT_EQ(encodeValueItem("00000000", "Lumbr4n"), "7c455d5242045e7c");  // key repeats
    EXPECT_EQ(encodeValueItem("\u00e9", "Lumbr4n"), "8fdc");                // two UTF-8 bytes
    for (const char* value : {"0", "", "12345678901234", "\xc3\xa9t\xc3\xa9"}) {
        const QString text = QString::fromUtf8(value);
        EXPECT_EQ(decodeValueItem(encodeValueItem(text, "Lumbr4n"), "Lumbr4n"), text) << value;
    }
    EXPECT_EQ(decodeValueItem("7C", "Lumbr4n"), "0");
}

TEST(ValueItemCoding, TextThatIsNoHexStillDecodes) {
    for (const char* stored : {"zz", "7", "qwerty!", "\xc3\xa9\xc3\xa9", "ff"}) {
        const QString decoded = decodeValueItem(QString::fromUtf8(stored), "Lumbr4n");
        EXPECT_FALSE(decoded.isEmpty()) << stored;
    }
}

}  // namespace
}  // namespace storage
