/*
 * Turns a settings file's bytes into sections and lines, and back again. parse finds the encoding
 * from a byte-order mark, decodes the text, splits it into trimmed lines and files each one under
 * the current section. serialize writes the sections back in that encoding, with its mark.
 * Sections sit in file order in a vector and are found by case-folded name through sectionIndex_,
 * which addSection keeps in step with the vector. Keys are found by a linear case-insensitive scan
 * within their section.
 */
#include "platform/storage/ini_document.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <utility>

namespace storage {

namespace {

// Blanks in the sense of the settings file: every character up to the space,
// control characters included (unlike QString::trimmed, which also removes
// non-breaking spaces that are part of a Latin-1 name).
QString trimBlanks(QStringView text) {
    // Example: two spaces, "key", then a tab give "key"; a text of blanks only leaves begin equal
    // to end and yields an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ') ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ') --end;
    return text.sliced(begin, end - begin).toString();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Two names that sameName holds equal fold to the same text: both fold each
// character by itself (simple case folding), the comparison as it goes.
QString foldedName(const QString& name) { return name.toCaseFolded(); }

struct Bom {
    IniEncoding encoding;
    QByteArrayView mark;
};

constexpr Bom kBoms[] = {
    {IniEncoding::Utf8, QByteArrayView("\xEF\xBB\xBF", 3)},
    {IniEncoding::Utf16LE, QByteArrayView("\xFF\xFE", 2)},
    {IniEncoding::Utf16BE, QByteArrayView("\xFE\xFF", 2)},
};

// Ansi has no entry in kBoms, so it gets an empty mark and serialize writes no mark before the
// Latin-1 text.
QByteArrayView markOf(IniEncoding encoding) {
    for (const Bom& bom : kBoms)
        if (bom.encoding == encoding) return bom.mark;
    return {};
}

QStringConverter::Encoding converterOf(IniEncoding encoding) {
    switch (encoding) {
    case IniEncoding::Utf8: return QStringConverter::Utf8;
    case IniEncoding::Utf16LE: return QStringConverter::Utf16LE;
    case IniEncoding::Utf16BE: return QStringConverter::Utf16BE;
    case IniEncoding::Ansi: break;
    }
    return QStringConverter::Latin1;
}

QString decode(const QByteArray& bytes, IniEncoding* encoding) {
    QByteArrayView body(bytes);
    *encoding = IniEncoding::Ansi;
    // The first mark the bytes start with decides the encoding and is cut off; bytes that start
    // with none are read as Latin-1 (Ansi).
    for (const Bom& bom : kBoms) {
        if (body.startsWith(bom.mark)) {
            *encoding = bom.encoding;
            body = body.sliced(bom.mark.size());
            break;
        }
    }
    if (*encoding == IniEncoding::Ansi) return QString::fromLatin1(body);
    // The mark has been taken off already; the decoder must not look for one.
    QStringDecoder decoder(converterOf(*encoding), QStringConverter::Flag::Stateless);
    return decoder.decode(body);
}

IniLine parseLine(const QString& line) {
    IniLine result;
    // Only the first "=" splits: "path = a=b" gives key "path" and value "a=b", and "=x" gives an
    // empty key.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
        result.text = line;
        return result;
    }
    result.isKey = true;
    result.key = trimBlanks(QStringView(line).first(equals));
    result.value = trimBlanks(QStringView(line).sliced(equals + 1));
    return result;
}

}  // namespace

IniDocument IniDocument::parse(const QByteArray& bytes) {
    IniDocument document;
    const QString text = decode(bytes, &document.encoding_);

    IniSection* current = nullptr;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QString line = trimBlanks(QStringView(text).sliced(start, end - start));
        // Line end: CR, LF or CR LF.
        start = end;
        if (start < n) {
            const bool cr = text[start] == u'\r';
            ++start;
            // A CR followed by LF is one line end; LF then CR counts as two, and the empty line
            // between them is skipped below.
            if (cr && start < n && text[start] == u'\n') ++start;
        }

        if (line.isEmpty() || line.startsWith(u';')) continue;
        // Example: "[ Net ]" opens the section "Net"; "[]" opens a section with an empty name.
        if (line.startsWith(u'[') && line.endsWith(u']') ) {
            const QString name = trimBlanks(QStringView(line).sliced(1, line.size() - 2));
            current = document.findSection(name);
            // A name found again continues the earlier section, so its lines are appended there
            // and the section is written only once.
            if (!current) current = &document.addSection(name);
            continue;
        }
        if (current) current->lines.push_back(parseLine(line));
    }
    return document;
}

QByteArray IniDocument::serialize() const {
    QString text;
    const QLatin1StringView crlf("\r\n");
    for (const IniSection& section : sections_) {
        // Names keep the spelling they were first read or added with; comments and empty lines
        // dropped by parse are not written back.
        text += QLatin1Char('[') + section.name + QLatin1Char(']') + crlf;
        for (const IniLine& line : section.lines) {
            if (line.isKey)
                text += line.key + QLatin1Char('=') + line.value + crlf;
            else
                text += line.text + crlf;
        }
        text += crlf;
    }
    QByteArray bytes(markOf(encoding_).toByteArray());
    if (encoding_ == IniEncoding::Ansi) {
        // Characters beyond Latin-1 cannot be written in one byte; they become "?".
        bytes += text.toLatin1();
    } else {
        QStringEncoder encoder(converterOf(encoding_), QStringConverter::Flag::Stateless);
        bytes += QByteArray(encoder.encode(text));
    }
    return bytes;
}

const QString* IniDocument::find(const QString& section, const QString& key) const {
    const IniSection* found = findSection(section);
    if (!found) return nullptr;
    for (const IniLine& line : found->lines)
        if (line.isKey && sameName(line.key, key)) return &line.value;
    return nullptr;
}

void IniDocument::set(const QString& section, const QString& key, const QString& value) {
    IniSection* target = findSection(section);
    if (!target) target = &addSection(section);
    for (IniLine& line : target->lines) {
        // A match keeps the key's existing spelling and changes only the value, so setting "PORT"
        // on a line "Port=6000" leaves the key as "Port".
        if (line.isKey && sameName(line.key, key)) {
            line.value = value;
            return;
        }
    }
    IniLine line;
    line.isKey = true;
    line.key = key;
    line.value = value;
    target->lines.push_back(std::move(line));
}

IniSection* IniDocument::findSection(const QString& name) {
    // Shares the lookup with the const overload and drops the const from its result, this object
    // being non-const here.
    return const_cast<IniSection*>(std::as_const(*this).findSection(name));
}

const IniSection* IniDocument::findSection(const QString& name) const {
    const auto found = sectionIndex_.constFind(foldedName(name));
    if (found == sectionIndex_.cend()) return nullptr;
    return &sections_[*found];
}

IniSection& IniDocument::addSection(const QString& name) {
    // The index is taken before push_back, so it equals the new section's position. Callers add a
    // name only after findSection missed it; otherwise the index would be replaced by the later
    // copy. The returned reference lasts only until the next addSection, which may move the
    // vector's elements.
    sectionIndex_.insert(foldedName(name), sections_.size());
    sections_.push_back(IniSection{name, {}});
    return sections_.back();
}

}  // namespace storage
