/*
 * Reads settings text as whole numbers and booleans. strToInt makes one pass over the text:
 * leading blanks, a sign, a hexadecimal prefix, then digits. The digits build an unsigned 64-bit
 * magnitude that is checked against a limit after each digit, so it cannot wrap, and the sign is
 * applied last. strToBoolean matches the lists that booleanWords builds before it falls back to
 * strToInt.
 */
#include "platform/storage/value_text.h"

#include <cstdint>
#include <limits>

namespace storage {

namespace {

[[noreturn]] void throwNotInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

}  // namespace

int strToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }

    // Nothing left after the blanks, sign or prefix, as in "", "-", "$" or "0x", is not a number.
    if (i >= n) throwNotInteger(text);

    // Decimal magnitudes go up to 2^31 (for the most negative number);
    // hexadecimal ones use the full 32 bits.
    const std::uint64_t limit = base == 16 ? std::numeric_limits<std::uint32_t>::max()
                                           : std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(text[i]);
        // Blanks after the digits also end here, so " 12" reads as 12 but "12 " throws.
        if (digit < 0 || digit >= base) throwNotInteger(text);
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) throwNotInteger(text);
    }

    // "-2147483648" passes with magnitude 2^31, while "2147483648" throws here.
    if (base == 10) {
        if (!negative && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throwNotInteger(text);
        const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude);
        return static_cast<int>(value);
    }
    // Hexadecimal: the 32 bits as a two's-complement number, then the sign.
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Example: "-$10" gives bits 0x10, negated to 0xFFFFFFF0, which is -16.
    const std::uint32_t signedBits = negative ? (~bits + 1u) : bits;
    return static_cast<std::int32_t>(signedBits);
}

QStringList booleanWords(const QString& commaList) {
    QStringList words;
    for (const QString& part : commaList.split(u',')) {
        const QString word = part.trimmed();
        // Empty pieces are dropped: "TRUE,,YES" gives two words and "" gives none.
        if (!word.isEmpty()) words.append(word);
    }
    return words;
}

bool strToBoolean(const QString& text, const QStringList& trueWords, const QStringList& falseWords) {
    if (text.isEmpty()) return false;
    // True words are checked first, so a word in both lists reads as true. Matching takes the
    // whole text, so "yes " with a trailing blank falls to strToInt and throws.
    if (trueWords.contains(text, Qt::CaseInsensitive)) return true;
    if (falseWords.contains(text, Qt::CaseInsensitive)) return false;
    return strToInt(text) != 0;
}

}  // namespace storage
