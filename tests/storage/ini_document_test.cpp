// The INI reader and writer: one table of inputs, each with the file that writing
// the read contents gives back.
#include <gtest/gtest.h>

#include "tests/storage/test_text.h"

#include "platform/storage/ini_document.h"

namespace storage {
namespace {

struct ParseCase {
    const char* name;
    QByteArray input;
    QByteArray written;
};

using testing::bytes;

const ParseCase kParseCases[] = {
    {"empty file", "", ""},
    {"only lines before the first section", "a=1\r\n; note\r\nloose\r\n", ""},
    {"section, key and loose line", "[S]\r\nk=v\r\nloose line\r\n", "[S]\r\nk=v\r\nloose line\r\n\r\n"},
    {"blanks around lines, names, keys and values",
     "  \t[  S  ]  \r\n \t k \t =  v w \t\r\n", "[S]\r\nk=v w\r\n\r\n"},
    {"value keeps everything after the first equals sign", "[S]\r\nk = a=b \r\n", "[S]\r\nk=a=b\r\n\r\n"},
    {"empty key and empty value", "[S]\r\n=x\r\ny=\r\n=\r\n", "[S]\r\n=x\r\ny=\r\n=\r\n\r\n"},
    {"comments and empty lines dropped", "[S]\r\n\r\n;k=v\r\n  ; x\r\na=1\r\n\r\n\r\n", "[S]\r\na=1\r\n\r\n"},
    {"LF, CR and CR LF line ends", "[S]\na=1\rb=2\r\nc=3", "[S]\r\na=1\r\nb=2\r\nc=3\r\n\r\n"},
    {"unclosed bracket is a loose line", "[S]\r\n[T\r\n", "[S]\r\n[T\r\n\r\n"},
    {"bracketed text with equals sign is a section", "[S]\r\n[a=b]\r\n", "[S]\r\n\r\n[a=b]\r\n\r\n"},
    {"repeated section continues the first, any case", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n",
     "[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\n\r\n"},
    {"duplicate keys both kept", "[S]\r\na=1\r\nA=2\r\n", "[S]\r\na=1\r\nA=2\r\n\r\n"},
    {"no mark: bytes above 127 kept one to one", "[S\xE9]\r\nk=\x80\xFF\xA0\r\n", "[S\xE9]\r\nk=\x80\xFF\xA0\r\n\r\n"},
    {"control characters count as blanks", bytes("[S]\r\n\x01k\x1F=\x00v\x7F\r\n"), bytes("[S]\r\nk=v\x7F\r\n\r\n")},
    {"UTF-8 mark kept", "\xEF\xBB\xBF[\xC3\xA9]\nk=\xE2\x82\xAC\n", "\xEF\xBB\xBF[\xC3\xA9]\r\nk=\xE2\x82\xAC\r\n\r\n"},
    {"UTF-8 mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
    {"UTF-16 LE mark kept", bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xAC\x20"),
     bytes("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xAC\x20\r\0\n\0\r\0\n\0")},
    {"UTF-16 BE mark kept", bytes("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0v"),
     bytes("\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0\r\0\n")},
};

TEST(IniDocument, ReadsAndWritesEachCase) {
    for (const ParseCase& c : kParseCases) {
        const IniDocument document = IniDocument::parse(c.input);
        EXPECT_EQ(document.serialize(), c.written) << c.name;
        EXPECT_TRUE(IniDocument::parse(c.written) == document) << c.name << ": not stable when read again";
    }
}

TEST(IniDocument, FindsNamesWithoutRegardToCase) {
    const IniDocument document = IniDocument::parse("[FFiltro]\r\nTCPServer_Active=TRUE\r\n");
    ASSERT_NE(document.find("ffiltro", "tcpserver_active"), nullptr);
    EXPECT_EQ(*document.find("FFILTRO", "TCPSERVER_ACTIVE"), "TRUE");
    EXPECT_EQ(document.find("FFiltro", "TCPServer_Activ"), nullptr);
    EXPECT_EQ(document.find("Other", "TCPServer_Active"), nullptr);
}

TEST(IniDocument, SetReplacesInPlaceOrAppendsToSectionOrFile) {
    IniDocument document = IniDocument::parse("[A]\r\nx=1\r\nloose\r\ny=2\r\n[B]\r\nz=3\r\n");
    document.set("a", "X", "10");     // in place, keeps the stored spelling of the key
    document.set("A", "w", "4");      // end of its section
    document.set("C", "k", "v");      // new section at the end of the file
    EXPECT_EQ(document.serialize(),
              "[A]\r\nx=10\r\nloose\r\ny=2\r\nw=4\r\n\r\n[B]\r\nz=3\r\n\r\n[C]\r\nk=v\r\n\r\n");
}

// Sections are found through their case-folded names; that finds the same section
// as comparing without regard to case only if folding a name folds each character by
// itself, as the comparison does, for every character a file can hold.
TEST(IniDocument, FoldingANameAgreesWithComparingWithoutCase) {
    int disagreements = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString name = QString::fromUcs4(&c, 1);
        const char32_t foldedChar = QChar::toCaseFolded(c);
        const QString folded = name.toCaseFolded();
        if (folded != QString::fromUcs4(&foldedChar, 1) || name.compare(folded, Qt::CaseInsensitive) != 0) {
            if (++disagreements <= 5) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
    EXPECT_EQ(disagreements, 0);
}

// A settings file of a megabyte made of sections: every section found, a repeated one
// (in other letter case) joining the first, and the file written back byte for byte.
TEST(IniDocument, LargeFileOfSectionsReadsAndWritesBack) {
    constexpr int kSections = 50000;
    QByteArray input;
    QByteArray written;
    for (int i = 0; i < kSections; ++i) {
        const QByteArray section = "[Section" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
        input += section;
        written += section;
        if (i == 0) written += "extra=1\r\n";
        written += "\r\n";
    }
    input += "[SECTION0]\r\nextra=1\r\n";
    ASSERT_GE(input.size(), 1000000);

    IniDocument document = IniDocument::parse(input);
    ASSERT_EQ(document.sections().size(), static_cast<std::size_t>(kSections));
    EXPECT_EQ(document.serialize(), written);
    for (const int i : {0, 1, kSections / 2, kSections - 1}) {
        const QString* value = document.find(QStringLiteral("section%1").arg(i), QStringLiteral("K"));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, QString::number(i));
    }
    document.set(QStringLiteral("SECTION49999"), QStringLiteral("k"), QStringLiteral("new"));
    document.set(QStringLiteral("Added"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_TRUE(document.serialize().endsWith("[Section49999]\r\nk=new\r\n\r\n[Added]\r\nk=v\r\n\r\n"));
    EXPECT_EQ(*document.find(QStringLiteral("added"), QStringLiteral("k")), QStringLiteral("v"));
}

}  // namespace
}  // namespace storage
