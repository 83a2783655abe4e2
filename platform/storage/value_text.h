#pragma once
// Conversions between stored text and the values of settings: whole numbers and
// booleans as the settings file writes and reads them. Pure functions, any thread.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace storage {

// A stored text that cannot be read as the type asked for. what() is UTF-8.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole number: optional blanks, optional "+" or "-", then decimal digits, or
// hexadecimal digits after "$", "0x" or "x" (either case). Decimal must fit a
// 32-bit signed number; hexadecimal may use all 32 bits (so "$FFFFFFFF" is -1).
// Throws EConvertError "'<text>' is not a valid integer value" otherwise.
int strToInt(const QString& text);

// The words of a list such as "TRUE, YES, Y": split at commas, blanks removed.
QStringList booleanWords(const QString& commaList);

// Empty text is false; a word of trueWords or falseWords (any letter case) is
// true or false; any other text is read with strToInt, 0 false and any other
// number true. Throws EConvertError when the text is none of these.
bool strToBoolean(const QString& text, const QStringList& trueWords, const QStringList& falseWords);

}  // namespace storage
