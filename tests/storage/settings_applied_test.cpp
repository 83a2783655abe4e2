// Which settings a window ends up with after the file is read and applied.
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

#include "platform/storage/jv_app_ini_file_storage.h"
#include "platform/storage/jv_form_storage.h"
#include "platform/storage/value_text.h"
#include "tests/storage/station_settings_fixture.h"

namespace storage {
namespace {

using testing::StationSettings;


// Builds UTF-16 LE bytes: the FF FE mark, then each UTF-16 unit low byte first, so 'A' (0x0041)
// gives 41 00. It works per QChar, so a character above U+FFFF comes out as its two surrogate
// units.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE");
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// The state a run ends with. The defaults are what the "no file" row expects: inactive, never
// listened, port 6000, splitter 336, value item "0" and nothing focused.
struct Applied {
    bool active = false;
    int listenedOnPort = 0;
    int port = 6000;
    int splitterTop = 336;
    QString p = "0";
    QString focused = {};
};

// A row with an empty error expects RestoreFormPlacement not to throw. bindFails is copied onto
// the fake window before restoring, so the listener's start fails.
struct AppliedCase {
    const char* name;
    std::optional<QByteArray> file;  // nullopt: no file
    Applied expected;
    bool bindFails = false;
    QString error = {};    // text of the conversion error RestoreFormPlacement throws
    bool applied = true;   // whether the settings count as applied afterwards
};

// A complete file for the FFiltro window: active on port 7000, splitter at 336 and a value item,
// ending in the blank line the writer puts after a section.
const QByteArray kNewFile =
    "[FFiltro]\r\nFormVersion=0\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\n"
    "Splitter1_Top=336\r\np=7c\r\n\r\n";

// Only TCPServer_Active varies and the port is always 7000, so each row shows which spellings
// count as true while the port applies either way.
QByteArray withActive(const char* value) {
    return QByteArray("[FFiltro]\r\nTCPServer_Active=") + value + "\r\nTCPServer_DefaultPort=7000\r\n";
}

// listenedOnPort 6000 beside port 7000 means the listener started on the default before the stored
// port was applied. Port 70000 keeps its low 16 bits: 70000 − 65536 = 4464. $1B58 is hexadecimal
// for 7000. With FormVersion=abc the throw leaves every default in place and applied false.
const AppliedCase kAppliedCases[] = {
    {"no file", std::nullopt, {}},
    {"file of a run active on 7000 starts on 6000, then takes 7000", kNewFile,
     {.active = true, .listenedOnPort = 6000, .port = 7000}},
    {"yes", withActive("yes"), {.active = true, .listenedOnPort = 6000, .port = 7000}},
    {"Y", withActive("Y"), {.active = true, .listenedOnPort = 6000, .port = 7000}},
    {"1", withActive("1"), {.active = true, .listenedOnPort = 6000, .port = 7000}},
    {"NO", withActive("NO"), {.port = 7000}},
    {"0", withActive("0"), {.port = 7000}},
    {"empty", withActive(""), {.port = 7000}},
    {"maybe: no conversion, the port still applied", withActive("maybe"), {.port = 7000}},
    {"start of the listener fails, the port still applied", withActive("TRUE"), {.port = 7000}, true},
    {"port keeps its low 16 bits", "[FFiltro]\r\nTCPServer_DefaultPort=70000\r\n", {.port = 4464}},
    {"hexadecimal port and negative splitter",
     "[FFiltro]\r\nTCPServer_DefaultPort=$1B58\r\nSplitter1_Top=-5\r\n", {.port = 7000, .splitterTop = -5}},
    {"empty numbers read as 0", "[FFiltro]\r\nTCPServer_DefaultPort=\r\nSplitter1_Top=\r\n",
     {.port = 0, .splitterTop = 0}},
    {"lower-case section and key", "[ffiltro]\r\ntcpserver_active=true\r\n", {.active = true, .listenedOnPort = 6000}},
    {"other section only", "[Other]\r\nTCPServer_Active=TRUE\r\n", {}},
    {"FormVersion -1: properties not applied, value item still read",
     "[FFiltro]\r\nFormVersion=-1\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\np=7d\r\n",
     {.p = "1"}},
    {"FormVersion empty reads as 0", "[FFiltro]\r\nFormVersion=\r\nSplitter1_Top=250\r\n", {.splitterTop = 250}},
    {"FormVersion abc: conversion error, nothing applied",
     "[FFiltro]\r\nFormVersion=abc\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\n",
     {}, false, "'abc' is not a valid integer value", false},
    {"value item in capitals", "[FFiltro]\r\np=7D\r\n", {.p = "1"}},
    {"ActiveControl edPuerto takes the focus", "[FFiltro]\r\nActiveControl=edPuerto\r\n", {.focused = "edPuerto"}},
    {"ActiveControl of no control", "[FFiltro]\r\nActiveControl=Nothing\r\n", {}},
    {"UTF-8 mark", "\xEF\xBB\xBF" + kNewFile, {.active = true, .listenedOnPort = 6000, .port = 7000}},
    {"UTF-16 LE mark", utf16le(QString::fromLatin1(kNewFile)),
     {.active = true, .listenedOnPort = 6000, .port = 7000}},
};

// Each row gets its own temporary folder, so a missing file really is missing and no row sees
// another's file.
TEST(SettingsApplied, EachFileGivesItsState) {
    for (const AppliedCase& c : kAppliedCases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("Pelvadra.ini");
        if (c.file) testing::writeFile(path, *c.file);

        StationSettings run(path);
        run.ini.FlushOnDestroy = false;
        run.window.bindFails = c.bindFails;
        QString error;
        try {
            // The conversion error is caught rather than failing the test, so that its text,
            // applied() and the window state after it are all compared.
            run.form.RestoreFormPlacement();
        } catch (const EConvertError& failure) {
            error = QString::fromUtf8(failure.what());
        }

        const testing::FakeStationWindow& window = run.window;

        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(run.form.applied(), c.applied) << c.name;
        EXPECT_EQ(window.active, c.expected.active) << c.name;
        EXPECT_EQ(window.listenedOnPort, c.expected.listenedOnPort) << c.name;
        EXPECT_EQ(window.port, c.expected.port) << c.name;
        EXPECT_EQ(window.splitterTop, c.expected.splitterTop) << c.name;
        EXPECT_EQ(run.form.storedValue("p"), c.expected.p) << c.name;
        EXPECT_EQ(window.focused, c.expected.focused) << c.name;
    }
}

// A restore that throws leaves applied() false, so the first onShow restores again and throws the
// same error. Once a restore succeeds, onShow reads nothing more.
TEST(SettingsApplied, ShowAppliesOnlyWhenNotAppliedYetAndRepeatsTheError) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Pelvadra.ini");
    testing::writeFile(path, "[FFiltro]\r\nFormVersion=abc\r\n");
    {
        StationSettings run(path);
        run.ini.FlushOnDestroy = false;
        EXPECT_THROW(run.form.RestoreFormPlacement(), EConvertError);
        EXPECT_THROW(run.form.onShow(), EConvertError);  // shown a second time at the first show
        EXPECT_FALSE(run.form.applied());
    }
    testing::writeFile(path, "[FFiltro]\r\nSplitter1_Top=250\r\n");
    StationSettings run(path);
    run.ini.FlushOnDestroy = false;
    run.form.onShow();  // not applied yet: applies
    EXPECT_EQ(run.window.splitterTop, 250);
    // Changed by hand so that a second read of the file would show up as 250 again.
    run.window.splitterTop = 100;
    run.form.onShow();  // already applied: nothing read again
    EXPECT_EQ(run.window.splitterTop, 100);
}

// The file is rewritten after the storage is built, yet 250 comes back: reads are served from what
// was loaded at construction, not from the file on disk.
TEST(SettingsApplied, FileIsReadOnlyOnceAtConstruction) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Pelvadra.ini");
    testing::writeFile(path, "[FFiltro]\r\nSplitter1_Top=250\r\n");
    TJvAppIniFileStorage ini(path);
    ini.FlushOnDestroy = false;
    testing::writeFile(path, "[FFiltro]\r\nSplitter1_Top=100\r\n");
    EXPECT_EQ(ini.readInteger("FFiltro", "Splitter1_Top", 0), 250);
}

}  // namespace
}  // namespace storage
