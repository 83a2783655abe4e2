// Reads any bytes as a settings file, writes them and reads the result again: the
// contents read the second time must equal the first, and writing them again must
// give the same bytes. The values go through every conversion the settings use.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/storage/ini_document.h"
#include "platform/storage/value_item_coding.h"
#include "platform/storage/value_text.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ini_fuzz: %s\n", what);
        std::abort();
    }
}

void convertEveryValue(const storage::IniDocument& document) {
    static const QStringList trueWords = storage::booleanWords("TRUE, YES, Y");
    static const QStringList falseWords = storage::booleanWords("FALSE, NO, N");
    for (const storage::IniSection& section : document.sections()) {
        for (const storage::IniLine& line : section.lines) {
            if (!line.isKey) continue;
            try {
                const int value = storage::strToInt(line.value);
                check(storage::strToInt(QString::number(value)) == value, "number does not read back");
            } catch (const storage::EConvertError&) {
            }
            try {
                storage::strToBoolean(line.value, trueWords, falseWords);
            } catch (const storage::EConvertError&) {
            }
            const QString decoded = storage::decodeValueItem(line.value, "Lumbr4n");
            const QString encoded = storage::encodeValueItem(decoded, "Lumbr4n");
            check(storage::decodeValueItem(encoded, "Lumbr4n") == decoded, "value item does not read back");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    storage::IniDocument document = storage::IniDocument::parse(input);

    const QByteArray written = document.serialize();
    const storage::IniDocument reread = storage::IniDocument::parse(written);
    check(reread == document, "contents differ after writing and reading again");
    check(reread.serialize() == written, "second write differs from the first");

    convertEveryValue(document);

    // The station's own writes: replaced in place or added, and still stable.
    document.set("FFiltro", "FormVersion", "0");
    document.set("FFiltro", "TCPServer_Active", "TRUE");
    document.set("ffiltro", "p", "7c");
    const QByteArray rewritten = document.serialize();
    check(storage::IniDocument::parse(rewritten) == document, "contents differ after the station's writes");
    return 0;
}
