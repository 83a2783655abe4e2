// Event folder names, the "NO READ" time stamp and sequence number, and mover_fotos
// writing the ring slots into them, with an injected clock.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "platform/ui/image_control.h"
#include "station/event_folder.h"
#include "tests/station/event_input.h"
#include "tests/station/frame_samples.h"
#include "tests/station/station_fixture.h"

namespace {

using testsupport::colourOf;

const QDateTime kNow(QDate(2024, 3, 7), QTime(9, 41, 12, 345));

TEST(EventFolderName, CodesKeepTheirCharactersButNeverLeaveEventosOrNest) {
    struct Row {
        QString code;
        QString folder;
    };
    const Row rows[] = {
        // Kept as they are.
        {QStringLiteral("no read"), QStringLiteral("no read")},
        {QStringLiteral("NO READ "), QStringLiteral("NO READ ")},
        {QStringLiteral("NO  READ"), QStringLiteral("NO  READ")},
        {QStringLiteral(" ABC-12 ñ"), QStringLiteral(" ABC-12 ñ")},
        {QStringLiteral("x..y"), QStringLiteral("x..y")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral("A_B"), QStringLiteral("A_B")},
        {QStringLiteral("%A$+-.B"), QStringLiteral("%A$+-.B")},  // what Code 39 readers send
        {QStringLiteral("A\uFFFDB"), QStringLiteral("A\uFFFDB")},  // a byte above 0x7F on the network
        {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600")},
        // Unsafe characters become look-alikes.
        {QStringLiteral("a/b"), QStringLiteral("a∕b")},
        {QStringLiteral("a\\b"), QStringLiteral("a⧵b")},
        {QStringLiteral("../etc"), QStringLiteral("..∕etc")},
        {QStringLiteral("/"), QStringLiteral("∕")},
        {QStringLiteral("."), QStringLiteral("．")},
        {QStringLiteral(".."), QStringLiteral("．．")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a␀b")},
        {QStringLiteral("tab\there\n\x1F"), QStringLiteral("tab␉here␊␟")},
        {QStringLiteral("del") + QChar(0x7F), QStringLiteral("del␡")},
        // The look-alikes, the mark of shortened names and the escape mark themselves are escaped.
        {QStringLiteral("a∕b"), QStringLiteral("a¤∕b")},
        {QStringLiteral("．"), QStringLiteral("¤．")},
        {QStringLiteral("␀⧵␡"), QStringLiteral("¤␀¤⧵¤␡")},
        {QStringLiteral("¤"), QStringLiteral("¤¤")},
        {QStringLiteral("x…"), QStringLiteral("x¤…")},
        {QStringLiteral("a") + QChar(0xD800), QStringLiteral("a¤D800")},
        // The longest name the file system takes is kept.
        {QString(255, u'L'), QString(255, u'L')},
        {QStringLiteral("ñ").repeated(127) + u'x', QStringLiteral("ñ").repeated(127) + u'x'},
    };
    for (const Row& row : rows) EXPECT_EQ(safeFolderName(row.code), row.folder) << row.code.toStdString();
}

TEST(EventFolderName, LongCodesGetAShortenedNameOfTheirOwn) {
    struct Row {
        const char* name;
        QString code;
        QString start;  // what the shortened name begins with, before "…" and the hash
    };
    const Row rows[] = {
        {"256 bytes", QString(256, u'L'), QString(220, u'L')},
        {"16384 bytes", QString(16384, u'L'), QString(220, u'L')},
        // Two-byte characters are not cut: 110 of them fill the 220 bytes.
        {"256 bytes of two-byte characters", QStringLiteral("ñ").repeated(128), QStringLiteral("ñ").repeated(110)},
        {"an odd start", u'x' + QStringLiteral("ñ").repeated(128), u'x' + QStringLiteral("ñ").repeated(109)},
        // Look-alikes take three bytes and are not cut either.
        {"slashes", QStringLiteral("/").repeated(86), QStringLiteral("∕").repeated(73)},
        {"escaped marks stay whole", u'x' + QStringLiteral("¤").repeated(100), u'x' + QStringLiteral("¤¤").repeated(54)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = safeFolderName(row.code);
        ASSERT_TRUE(name.startsWith(row.start + u'…')) << name.toStdString();
        const QString hash = name.mid(row.start.size() + 1);
        EXPECT_EQ(hash.size(), 32);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]*$")).match(hash).hasMatch()) << hash.toStdString();
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_NE(safeFolderName(row.code + u'L'), name) << "the hash tells codes with the same start apart";
    }
}

// The mapping from code to folder name alone: every pair of these codes once got one
// name, or could if the names were careless. (Folders are another matter: a typed code
// that reads like a stamped "NO READ" folder's name shares that folder, by the naming.)
TEST(EventFolderName, DifferentCodesGetDifferentSafeNamesEachOneTheFileSystemTakes) {
    const QString longCode(300, u'L');
    const QStringList codes = {
        QStringLiteral("A/B"), QStringLiteral("A\\B"), QStringLiteral("A_B"), QStringLiteral("A∕B"),
        QStringLiteral("A¤∕B"), QStringLiteral("A⧵B"), QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("_"),
        QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..."), QStringLiteral("__"), QStringLiteral("___"),
        QStringLiteral("．"), QStringLiteral("．．"), QStringLiteral("¤．"), QStringLiteral("¤"), QStringLiteral("¤¤"),
        QStringLiteral("\t"), QStringLiteral("␉"), QStringLiteral("¤␉"), QStringLiteral("a") + QChar(0xD800),
        QStringLiteral("a¤D800"), QStringLiteral("\x7F"), QStringLiteral("␡"),
        longCode, longCode + u'L', QString(299, u'L') + u'M',
        // A short code that reads like a shortened one.
        safeFolderName(longCode), QString(255, u'L'), QString(256, u'L'),
        QStringLiteral("/").repeated(100), QStringLiteral("∕").repeated(100),
    };
    QTemporaryDir root;
    QSet<QString> names;
    for (const QString& code : codes) {
        const QString name = safeFolderName(code);
        const std::string shown = code.left(40).toStdString();
        EXPECT_FALSE(names.contains(name)) << shown << " shares " << name.toStdString();
        names.insert(name);
        EXPECT_FALSE(name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) << shown;
        EXPECT_FALSE(name.contains(u'/') || name.contains(QChar(0))) << shown;
        EXPECT_LE(name.toUtf8().size(), 255) << shown;
        EXPECT_TRUE(QDir(root.path()).mkdir(name)) << shown << ": the file system refuses " << name.toStdString();
    }
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), codes.size());
}

TEST(EventFolderName, TimeStampHasDayMonthYearHourAndSequenceFromOneReading) {
    EXPECT_EQ(dos_digitos(QString()), QStringLiteral("0"));
    EXPECT_EQ(dos_digitos(QStringLiteral("7")), QStringLiteral("07"));
    EXPECT_EQ(dos_digitos(QStringLiteral("42")), QStringLiteral("42"));
    EXPECT_EQ(dos_digitos(QStringLiteral("100")), QStringLiteral("100"));
    EXPECT_EQ(timeStampText(kNow, 4, true, true), QStringLiteral("07032024-09-04"));
    EXPECT_EQ(timeStampText(kNow, 4, false, true), QStringLiteral("07032024-0941-04"));
    EXPECT_EQ(timeStampText(kNow, 4, true, false), QStringLiteral("07032024-09"));
    EXPECT_EQ(timeStampText(QDateTime(QDate(2025, 12, 31), QTime(0, 30)), 100, true, true),
              QStringLiteral("31122025-00-100"));
    EXPECT_EQ(nextSecuencia(0), 1);
    EXPECT_EQ(nextSecuencia(98), 99);
    EXPECT_EQ(nextSecuencia(99), 0);
    EXPECT_EQ(nextSecuencia(100), 0);
}

class EventFolder : public testsupport::StationFixture {
protected:
    // The clock returns the readings given, one per call, and counts the calls.
    TFFoto& make(std::function<QDateTime()> now = [] { return kNow; }) {
        TFFotoEnvironment env;
        env.now = std::move(now);
        TFFoto& w = create(env);
        QDir().mkdir(QStringLiteral("Eventos"));  // the frame ring creates it with the first frame
        return w;
    }
    void fillSlots(int count) {
        for (int i = 1; i <= count; ++i)
            window->fotos[static_cast<std::size_t>(i)] = ui::TPicture::fromImage(
                testsupport::makeFrame(64, 48, colourOf(i)).image().copy());
    }
    static void write(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QStringList eventFolders() {
        return QDir(QStringLiteral("Eventos")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

TEST_F(EventFolder, OnlyTheExactCodeNoReadGetsAStampedFolder) {
    TFFoto& w = make();
    fillSlots(1);
    const QString codes[] = {kNoRead, QStringLiteral("no read"), QStringLiteral("NO READ "), QStringLiteral("NO  READ"),
                             QStringLiteral("../x"), QStringLiteral("..")};
    for (const QString& code : codes) w.mover_fotos(code);
    EXPECT_EQ(eventFolders(), (QStringList{QStringLiteral("..∕x"), QStringLiteral("NO  READ"),
                                           QStringLiteral("NO READ "), QStringLiteral("NO READ-07032024-09-01"),
                                           QStringLiteral("no read"), QStringLiteral("．．")}));
    for (const QString& folder : eventFolders())
        EXPECT_TRUE(QFile::exists(QStringLiteral("Eventos/") + folder + QStringLiteral("/ev1.jpg"))) << folder.toStdString();
    EXPECT_FALSE(QDir(QStringLiteral("x")).exists());
    EXPECT_EQ(w.secuencia, 1) << "only the NO READ event advances the sequence";
}

TEST_F(EventFolder, SequenceRunsOneTo99ThenZeroAndOneWhenTheHoursDiffer) {
    int calls = 0;
    TFFoto& w = make([&] { return kNow.addSecs(3600 * calls++); });
    // Events 1, 99, 100 and 101 since start-up, each in an hour of its own.
    QStringList names;
    for (int event = 1; event <= 101; ++event) {
        w.mover_fotos(kNoRead);
        if (event == 1 || event >= 99) names << QString::number(w.secuencia);
    }
    EXPECT_EQ(names, (QStringList{"1", "99", "0", "1"}));
    EXPECT_EQ(calls, 101) << "one reading of the clock per event";
    EXPECT_TRUE(QDir(QStringLiteral("Eventos/NO READ-07032024-09-01")).exists());
    EXPECT_TRUE(QDir(QStringLiteral("Eventos/NO READ-11032024-11-99")).exists());  // 98 hours later
    EXPECT_TRUE(QDir(QStringLiteral("Eventos/NO READ-11032024-12-00")).exists());
    EXPECT_TRUE(QDir(QStringLiteral("Eventos/NO READ-11032024-13-01")).exists());
}

TEST_F(EventFolder, DateAndHourComeFromOneReadingOfTheClockAtMidnight) {
    // The first reading is the last instant of the 7th; any later one is the 8th at 00.
    int calls = 0;
    TFFoto& w = make([&] {
        return calls++ == 0 ? QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 999)) : QDateTime(QDate(2024, 3, 8), QTime(0, 0));
    });
    w.mover_fotos(kNoRead);
    w.mover_fotos(kNoRead);
    EXPECT_EQ(eventFolders(), (QStringList{QStringLiteral("NO READ-07032024-23-01"), QStringLiteral("NO READ-08032024-00-02")}));
}

TEST_F(EventFolder, StampedFolderOfAnEarlierEventIsNeverWrittenAgain) {
    TFFoto& w = make();
    fillSlots(12);
    // An earlier run in the same hour left 01 and 03 (its numbers started at 01 too).
    QDir().mkpath(QStringLiteral("Eventos/NO READ-07032024-09-01"));
    QDir().mkpath(QStringLiteral("Eventos/NO READ-07032024-09-03"));
    write(QStringLiteral("Eventos/NO READ-07032024-09-01/ev1.jpg"), "earlier");
    w.mover_fotos(kNoRead);
    EXPECT_EQ(w.secuencia, 2);
    EXPECT_EQ(testsupport::fileContents(QStringLiteral("Eventos/NO READ-07032024-09-01/ev1.jpg")), QByteArray("earlier"));
    EXPECT_EQ(QDir(QStringLiteral("Eventos/NO READ-07032024-09-02")).entryList(QDir::Files).size(), 12);
    w.mover_fotos(kNoRead);
    EXPECT_EQ(w.secuencia, 4) << "03 is taken";
    // Past 99 the numbers wrap to 00 when that name is free...
    w.secuencia = 98;
    w.mover_fotos(kNoRead);
    w.mover_fotos(kNoRead);
    EXPECT_EQ(w.secuencia, 0);
    // ... and go on past 99 only when all hundred two-digit names of the hour are taken.
    for (int n = 0; n <= 99; ++n)
        QDir().mkpath(QStringLiteral("Eventos/NO READ-07032024-09-") + dos_digitos(QString::number(n)));
    w.mover_fotos(kNoRead);
    EXPECT_EQ(w.secuencia, 100);
    EXPECT_EQ(QDir(QStringLiteral("Eventos/NO READ-07032024-09-100")).entryList(QDir::Files).size(), 12);
    w.mover_fotos(kNoRead);
    EXPECT_EQ(w.secuencia, 101);
    EXPECT_EQ(testsupport::fileContents(QStringLiteral("Eventos/NO READ-07032024-09-01/ev1.jpg")), QByteArray("earlier"));
}

TEST_F(EventFolder, SameCodeAgainReplacesItsPhotographsAndLeavesOtherFilesAlone) {
    TFFoto& w = make();
    QDir().mkpath(QStringLiteral("Eventos/K"));
    write(QStringLiteral("Eventos/K/ev3.jpg"), "old");
    write(QStringLiteral("Eventos/K/ev11.jpg"), "old");
    write(QStringLiteral("Eventos/K/notes.txt"), "keep");
    fillSlots(8);  // an early event: slots 9 to 12 still empty
    w.mover_fotos(QStringLiteral("K"));
    EXPECT_EQ(testsupport::fileContents(QStringLiteral("Eventos/K/ev3.jpg")), QByteArray(reinterpret_cast<const char*>(w.fotos[3].encode().data()),
                                                                          static_cast<qsizetype>(w.fotos[3].encode().size())));
    EXPECT_EQ(testsupport::fileContents(QStringLiteral("Eventos/K/ev11.jpg")), QByteArray("old")) << "an empty slot writes no file";
    EXPECT_EQ(testsupport::fileContents(QStringLiteral("Eventos/K/notes.txt")), QByteArray("keep"));
    EXPECT_TRUE(w.Image[11]->Picture().isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("Eventos/K/ev9.jpg")));
    // The thumbnails keep their copies however the ring moves on.
    const QImage shown = w.Image[2]->Picture().image();
    w.fotos[2] = ui::TPicture::fromImage(testsupport::makeFrame(64, 48, colourOf(99)).image().copy());
    EXPECT_EQ(w.Image[2]->Picture().image(), shown);
}

}  // namespace
