#include "station/event_folder.h"

#include <QCryptographicHash>

namespace {

constexpr char16_t kEscapeMark = u'\u00A4';    // ¤
constexpr char16_t kShortenedMark = u'\u2026';  // …
constexpr char16_t kDivisionSlash = u'\u2215';  // ∕ in place of /
constexpr char16_t kReverseSolidusOperator = u'\u29F5';  // ⧵ in place of a backslash
constexpr char16_t kFullwidthFullStop = u'\uFF0E';       // ． in place of a dot of "." and ".."
constexpr char16_t kControlPictures = u'\u2400';          // ␀ to ␟ in place of 0x00 to 0x1F
constexpr char16_t kDeletePicture = u'\u2421';            // ␡ in place of 0x7F

// The longest name Linux file systems accept, in bytes of its UTF-8 form.
constexpr qsizetype kMaxNameBytes = 255;
// Hex digits of the hash that ends a shortened name: 128 bits of SHA-256.
constexpr qsizetype kHashDigits = 32;

// A character that the names below give a meaning of their own; a code that holds
// one has it escaped, so that no two codes share a name.
bool isReserved(char16_t c) {
    return c == kEscapeMark || c == kShortenedMark || c == kDivisionSlash || c == kReverseSolidusOperator ||
           c == kFullwidthFullStop || (c >= kControlPictures && c <= kDeletePicture);
}

// The code's characters one by one in their folder-name form: a character that no
// folder name may hold becomes its look-alike, a reserved one gets the escape mark
// in front, and a lone surrogate (no character at all) becomes the mark and its four
// hex digits. Each piece is whole, so a name cut between two pieces is never
// read as another code's name.
QStringList namePieces(const QString& code) {
    QStringList pieces;
    pieces.reserve(code.size());
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < code.size() && code[i + 1].isLowSurrogate()) {
            pieces << code.mid(i, 2);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            pieces << QString(QChar(kEscapeMark)) + QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0')).toUpper();
        } else if (c == u'/') {
            pieces << QString(QChar(kDivisionSlash));
        } else if (c == u'\\') {
            pieces << QString(QChar(kReverseSolidusOperator));
        } else if (c < 0x20) {
            pieces << QString(QChar(char16_t(kControlPictures + c)));
        } else if (c == 0x7F) {
            pieces << QString(QChar(kDeletePicture));
        } else if (isReserved(c)) {
            pieces << QString(QChar(kEscapeMark)) + QChar(c);
        } else {
            pieces << QString(QChar(c));
        }
    }
    return pieces;
}

}  // namespace

QString safeFolderName(const QString& code) {
    if (code == QStringLiteral(".") || code == QStringLiteral("..")) return QString(code.size(), QChar(kFullwidthFullStop));
    const QStringList pieces = namePieces(code);
    const QString name = pieces.join(QString());
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kMaxNameBytes) return name;

    // Too long for a folder name: as many whole leading pieces as leave room for the
    // mark and the hash of the whole name. Only shortened names hold an unescaped mark.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(kHashDigits));
    const qsizetype room = kMaxNameBytes - QString(QChar(kShortenedMark)).toUtf8().size() - kHashDigits;
    QString shortened;
    qsizetype used = 0;
    for (const QString& piece : pieces) {
        const qsizetype size = piece.toUtf8().size();
        if (used + size > room) break;
        shortened += piece;
        used += size;
    }
    return shortened + QChar(kShortenedMark) + hash;
}

QString dos_digitos(const QString& text) { return text.size() < 2 ? QStringLiteral("0") + text : text; }

QString timeStampText(const QDateTime& reading, int secuencia, bool sin_minutos, bool con_secuencia) {
    const QDate d = reading.date();
    const QTime t = reading.time();
    QString text = dos_digitos(QString::number(d.day())) + dos_digitos(QString::number(d.month())) +
                   QString::number(d.year()) + u'-' + dos_digitos(QString::number(t.hour()));
    if (!sin_minutos) text += dos_digitos(QString::number(t.minute()));
    if (con_secuencia) text += u'-' + dos_digitos(QString::number(secuencia));
    return text;
}

int nextSecuencia(int secuencia) {
    const int next = secuencia + 1;
    return next > 99 ? 0 : next;
}
