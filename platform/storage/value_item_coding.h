#pragma once
// How the form storage writes its value items: the value's text in UTF-8, each byte
// combined by exclusive-or with the key string's UTF-8 byte at the same position
// (the key repeating from its start), each result as two lowercase hexadecimal
// digits. Pure functions, any thread.

#include <QString>

namespace storage {

QString encodeValueItem(const QString& value, const QString& keyString);

// Takes the text two characters at a time as a hexadecimal byte (either letter
// case), combines it with the key the same way and reads the bytes as UTF-8.
// Never fails: a character that is no hexadecimal digit counts as the low four
// bits of its code, a last lone character as a byte of its own, and bytes that
// are no UTF-8 become replacement characters.
QString decodeValueItem(const QString& stored, const QString& keyString);

}  // namespace storage
