/*
 * Turns value items into hexadecimal text and back, XOR-ing each byte with a repeating key so that
 * the same step undoes it.
 */
#include "platform/storage/value_item_coding.h"

#include <QByteArray>

namespace storage {

namespace {

int nibble(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    // A character that is not a hex digit gives its low four bits: 'g' (0x67) counts as 7.
    return u & 0x0F;
}

QByteArray combine(QByteArray bytes, const QString& keyString) {
    const QByteArray key = keyString.toUtf8();
    // An empty key leaves the bytes unchanged, so the result is plain UTF-8 in hex.
    if (key.isEmpty()) return bytes;
    // The key repeats: with a 2-byte key, byte 5 uses key byte 1; 'A' 0x41 with 'k' 0x6B gives
    // 0x2A.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

}  // namespace

QString encodeValueItem(const QString& value, const QString& keyString) {
    return QString::fromLatin1(combine(value.toUtf8(), keyString).toHex());
}

QString decodeValueItem(const QString& stored, const QString& keyString) {
    QByteArray bytes;
    bytes.reserve(stored.size() / 2 + 1);
    for (qsizetype i = 0; i < stored.size(); i += 2) {
        const int high = nibble(stored[i]);
        // A lone last character becomes a byte of its own value: "414" gives 0x41 and then 0x04.
        bytes.append(static_cast<char>(i + 1 < stored.size() ? (high << 4) | nibble(stored[i + 1]) : high));
    }
    return QString::fromUtf8(combine(std::move(bytes), keyString));
}

}  // namespace storage
