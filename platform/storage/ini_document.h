#pragma once
// The contents of a settings file held in memory: its sections in file order, each
// with its lines, and the text encoding to write them back in. Reads and writes the
// file's bytes; knows nothing of files or paths. Not thread-safe: one thread at a time.
//
// Reading: lines end at CR, LF or CR LF and lose the blanks (characters up to and
// including the space) around them. Empty lines and lines beginning with ";" are
// skipped; "[name]" opens a section (a repeated name continues the earlier section);
// "key=value" splits at the first "=" with blanks removed from both parts; other
// lines stay in their section as they are; lines before the first section are dropped.
// Section and key names are compared without regard to letter case.
//
// Writing: every section as "[name]", its lines, and one empty line, each line ending
// in CR LF, in the encoding found when reading (with its byte-order mark).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace storage {

enum class IniEncoding {
    Ansi,     // no byte-order mark: one byte per character (Latin-1)
    Utf8,     // EF BB BF
    Utf16LE,  // FF FE
    Utf16BE,  // FE FF
};

struct IniLine {
    bool isKey = false;
    QString key;    // when isKey
    QString value;  // when isKey
    QString text;   // a line without "=", kept as it was read

    bool operator==(const IniLine&) const = default;
};

struct IniSection {
    QString name;
    std::vector<IniLine> lines;

    bool operator==(const IniSection&) const = default;
};

class IniDocument {
public:
    IniDocument() = default;

    static IniDocument parse(const QByteArray& bytes);
    QByteArray serialize() const;

    IniEncoding encoding() const { return encoding_; }
    const std::vector<IniSection>& sections() const { return sections_; }

    // The value of the first line with that key in the section, or nullptr.
    const QString* find(const QString& section, const QString& key) const;

    // Replaces the value of the key in place, or adds the key at the end of its
    // section, adding the section at the end when it is missing. Names and values
    // hold no line ends (the file could not tell them from the next line).
    void set(const QString& section, const QString& key, const QString& value);

    bool operator==(const IniDocument& other) const {
        return encoding_ == other.encoding_ && sections_ == other.sections_;
    }

private:
    IniSection* findSection(const QString& name);
    const IniSection* findSection(const QString& name) const;
    IniSection& addSection(const QString& name);

    IniEncoding encoding_ = IniEncoding::Ansi;
    std::vector<IniSection> sections_;
    // Position in sections_ of each section, by its case-folded name, so that finding
    // a section does not grow with the number of sections (a file of many sections
    // would otherwise take time in the square of their number to read).
    QHash<QString, std::size_t> sectionIndex_;
};

}  // namespace storage
