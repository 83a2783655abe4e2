// The event procedure on a real main window that is created but not shown: a feeder
// thread stands in for the camera's streaming thread and offers numbered frames to the
// real per-frame filter, so the ring moves while the procedure waits.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <array>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/capture/camera/generic_filter.h"
#include "platform/capture/recorder/video_logger.h"
#include "platform/ui/image_control.h"
#include "platform/ui/led.h"
#include "platform/ui/timer.h"
#include "station/event_folder.h"
#include "station/frame_stamp.h"
#include "tests/station/event_input.h"
#include "tests/station/frame_samples.h"
#include "tests/station/station_fixture.h"
#include "tests/support/jpeg_facts.h"
#include "tests/support/private_mounts.h"

namespace {

using testsupport::colourOf;
using testsupport::FrameFeeder;
using testsupport::makeFrame;
using testsupport::sequenceOf;
using namespace std::chrono_literals;

const QDateTime kNow(QDate(2024, 3, 7), QTime(9, 41, 12, 345));
const QLocale kLocale(QStringLiteral("en_US"));
constexpr int kW = 640;  // wide enough for the whole stamp line, marker included
constexpr int kH = 240;

// How a stored picture was stamped: the code box text it carries and whether it has the marker.
struct Stamp {
    QString code;
    bool marked = false;
};

class Event : public testsupport::StationFixture {
protected:
    TFFoto& make(int waitBoundMs = 20000) {
        TFFotoEnvironment env;
        env.now = [] { return kNow; };
        env.locale = kLocale;
        env.eventWaitBoundMs = waitBoundMs;
        return create(env);
    }
    // Stores frames first, first + 1, ... directly, with the code box as it is.
    void store(int first, int count) {
        for (int n = first; n < first + count; ++n) window->VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(n)));
    }
    // Offers numbered frames through the filter every few milliseconds while it lives.
    std::unique_ptr<FrameFeeder> feed(int first, std::chrono::milliseconds period = 5ms) {
        return std::make_unique<FrameFeeder>(*window->VLGenericFilter1, kW, kH, first, 60, period);
    }
    // A window whose first event, code "K" read after a full ring, has written its twelve
    // photographs; returns their bytes by slot.
    std::array<QByteArray, 13> firstEventOfK() {
        TFFoto& w = make();
        store(1, 12);
        w.edObra->setText(QStringLiteral("K"));
        {
            auto feeder = feed(13);
            w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
        }
        expectPhotoFiles(QStringLiteral("Eventos/K"), 12);
        std::array<QByteArray, 13> written;
        for (int i = 1; i <= 12; ++i) written[i] = testsupport::fileContents(QStringLiteral("Eventos/K/ev%1.jpg").arg(i));
        return written;
    }
    void pressKey(Qt::Key key) { testsupport::pressKey(window->edObra, key); }
    void type(const QString& text) { testsupport::typeText(window->edObra, text); }
    // Which of the stamps a picture carries (exact comparison with the frame it came from).
    static std::optional<Stamp> stampOf(const QImage& picture, const QStringList& codes) {
        const auto n = sequenceOf(picture);
        if (!n) return std::nullopt;
        for (const QString& code : codes)
            for (const bool marked : {false, true}) {
                QImage expected = makeFrame(kW, kH, colourOf(*n)).image().copy();
                drawFrameStamp(expected, stampText(code, kNow, kLocale, marked ? kTriggerMarker : QString()));
                if (expected == picture) return Stamp{code, marked};
            }
        return std::nullopt;
    }
    const QImage& slot(int i) const { return window->fotos[static_cast<std::size_t>(i)].image(); }
    // Slots after lastSlot have no file, but for those listed as left from before.
    void expectPhotoFiles(const QString& folder, int lastSlot, std::initializer_list<int> leftFromBefore = {}) {
        for (int i = 1; i <= 12; ++i) {
            const QString path = workPath(folder + QStringLiteral("/ev%1.jpg").arg(i));
            if (std::find(leftFromBefore.begin(), leftFromBefore.end(), i) != leftFromBefore.end()) continue;
            if (i > lastSlot) {
                EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
                continue;
            }
            const auto facts = testsupport::inspectJpeg(path);
            ASSERT_TRUE(facts.has_value()) << path.toStdString();
            EXPECT_EQ(facts->width, kW);
            EXPECT_EQ(facts->height, kH);
            EXPECT_EQ(facts->components, 3);
            EXPECT_FALSE(facts->progressive);
            EXPECT_TRUE(facts->jfif);
            EXPECT_EQ(facts->firstLuminanceQuant, 3) << "quality 90";
            const QByteArray bytes = testsupport::fileContents(path);
            const ui::TPicture decoded = ui::TPicture::fromJpeg(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            EXPECT_EQ(sequenceOf(decoded.image()), sequenceOf(slot(i))) << path.toStdString();
        }
    }
};

TEST_F(Event, FirstEventBeforeAnyFrameWaitsForSixAndWritesSlotsOneToSix) {
    TFFoto& w = make();
    const ui::TPicture placeholder7 = w.Image[7]->Picture();
    ASSERT_FALSE(placeholder7.isEmpty());
    w.edObra->setText(QStringLiteral("E1"));
    {
        auto feeder = feed(1);
        w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
    }
    EXPECT_EQ(w.indice_foto, 6);
    EXPECT_EQ(w.contador_fotos, 6);
    EXPECT_FALSE(w.en_evento);
    // Six consecutive camera frames, the first marked.
    const auto first = sequenceOf(slot(1));
    ASSERT_TRUE(first.has_value());
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(sequenceOf(slot(i)), *first + i - 1) << "slot " << i;
        const auto stamp = stampOf(slot(i), {QStringLiteral("E1")});
        ASSERT_TRUE(stamp.has_value()) << i;
        EXPECT_EQ(stamp->marked, i == 1) << i;
    }
    expectPhotoFiles(QStringLiteral("Eventos/E1"), 6);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.Image[static_cast<std::size_t>(i)]->Picture().image(), slot(i)) << i;
    for (int i = 7; i <= 12; ++i) EXPECT_TRUE(w.Image[static_cast<std::size_t>(i)]->Picture().isEmpty()) << i;
    // After the event: the box is emptied, the event timer armed, the gate running, the LED out.
    EXPECT_TRUE(w.edObra->text().isEmpty());
    EXPECT_TRUE(w.Timer3->enabled());
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_FALSE(w.ILLed1->value());
    EXPECT_FALSE(w.VLGenericFilter1->Enabled()) << "switched off before the photographs were written";
}

TEST_F(Event, TargetIsSixSlotsOnWrappingPast12AndTheRingHoldsThere) {
    TFFoto& w = make();
    struct Row {
        int indexAtTrigger;
        int target;
    };
    const Row rows[] = {{6, 12}, {7, 1}, {12, 6}};
    int next = 1;  // number of the next frame
    store(next, 12);  // a full ring, so the six before the trigger are always there
    next += 12;
    for (const Row& row : rows) {
        while (w.indice_foto != row.indexAtTrigger) store(next++, 1);
        const QString code = QStringLiteral("T%1").arg(row.indexAtTrigger);
        w.edObra->setText(code);
        {
            auto feeder = feed(next);
            w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
        }
        ASSERT_EQ(w.indice_foto, row.target) << code.toStdString();
        // The six frames after the trigger follow the six before it, the first of them marked.
        const int k = row.indexAtTrigger;
        const int firstAfter = *sequenceOf(slot(k % 12 + 1));
        EXPECT_GE(firstAfter, next);
        for (int j = 0; j < 12; ++j) {
            const int s = (k + j) % 12 + 1;  // slots k+1 ... around to k
            const auto n = sequenceOf(slot(s));
            ASSERT_TRUE(n.has_value()) << code.toStdString() << " slot " << s;
            const auto stamp = stampOf(slot(s), {QString(), code});
            ASSERT_TRUE(stamp.has_value()) << code.toStdString() << " slot " << s;
            if (j < 6) {
                EXPECT_EQ(*n, firstAfter + j) << code.toStdString() << " slot " << s;
                EXPECT_EQ(stamp->code, code);
                EXPECT_EQ(stamp->marked, j == 0) << code.toStdString() << " slot " << s;
            } else {
                EXPECT_EQ(*n, next - 1 - (11 - j)) << code.toStdString() << " slot " << s;
                EXPECT_FALSE(stamp->marked);
            }
        }
        expectPhotoFiles(QStringLiteral("Eventos/") + code, 12);
        next = *sequenceOf(slot(row.target)) + 1;
        // The ring resumes after the target slot.
        store(next++, 1);
        EXPECT_EQ(w.indice_foto, row.target % 12 + 1);
    }
}

TEST_F(Event, SecondTriggerDuringTheWaitJoinsItBothFoldersGetTheSameTwelvePhotographs) {
    TFFoto& w = make();
    store(1, 12);
    w.edObra->setText(QStringLiteral("A"));
    bool joined = false;
    // Runs inside the first event's wait: a second code arrives and is triggered.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(w.en_evento);
        const int target = w.indice_final;
        w.edObra->setText(QStringLiteral("B"));
        w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
        EXPECT_EQ(w.indice_final, target) << "the joined run moves no target";
        EXPECT_TRUE(w.en_evento) << "only the run that set the event clears it";
        joined = true;
    });
    {
        auto feeder = feed(13, 20ms);
        w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
    }
    ASSERT_TRUE(joined);
    EXPECT_FALSE(w.en_evento);
    int marked = 0;
    for (int i = 1; i <= 12; ++i) {
        const QString a = QStringLiteral("Eventos/A/ev%1.jpg").arg(i);
        const QString b = QStringLiteral("Eventos/B/ev%1.jpg").arg(i);
        ASSERT_TRUE(QFile::exists(a) && QFile::exists(b)) << i;
        EXPECT_EQ(testsupport::fileContents(a), testsupport::fileContents(b)) << i;
        const auto stamp = stampOf(slot(i), {QString(), QStringLiteral("A"), QStringLiteral("B")});
        ASSERT_TRUE(stamp.has_value()) << i;
        marked += stamp->marked ? 1 : 0;
    }
    EXPECT_EQ(marked, 1);
    // The run started last finished first.
    EXPECT_LE(QFileInfo(QStringLiteral("Eventos/B/ev12.jpg")).lastModified(),
              QFileInfo(QStringLiteral("Eventos/A/ev1.jpg")).lastModified());
}

TEST_F(Event, SlotsAreEncodedDuringTheWaitOnceTheirFrameIsFinal) {
    TFFoto& w = make();
    store(1, 12);
    store(13, 3);  // indice_foto 3: the frames before the reading are in slots 10, 11, 12, 1, 2, 3
    for (int i = 1; i <= 12; ++i) ASSERT_FALSE(w.fotos[static_cast<std::size_t>(i)].isEncoded()) << i;
    w.edObra->setText(QStringLiteral("ENC"));
    std::unique_ptr<FrameFeeder> feeder;
    bool checked = false;
    // Runs inside the wait, before any frame after the reading has come.
    QTimer::singleShot(0, [&] {
        const auto encoded = [&](std::initializer_list<int> numbers) {
            return std::all_of(numbers.begin(), numbers.end(), [&](int i) { return w.fotos[static_cast<std::size_t>(i)].isEncoded(); });
        };
        EXPECT_TRUE(testsupport::pumpUntil([&] { return encoded({10, 11, 12, 1, 2, 3}); }))
            << "the frames before the reading are final at the trigger";
        EXPECT_FALSE(encoded({4})) << "slot 4 is still to be overwritten";
        // A frame stored during the wait is final for this event as soon as it is stored.
        store(16, 1);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return encoded({4}); }));
        checked = true;
        feeder = feed(17);
    });
    w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
    feeder.reset();
    ASSERT_TRUE(checked);
    EXPECT_EQ(w.indice_foto, 9);
    EXPECT_EQ(sequenceOf(slot(4)), 16);
    expectPhotoFiles(QStringLiteral("Eventos/ENC"), 12);
    // After the event the ring runs on, and a frame stored outside an event is not encoded.
    store(40, 1);
    EXPECT_FALSE(w.fotos[10].isEncoded());
}

TEST_F(Event, EnterWithAnEmptyBoxDoesNothing) {
    TFFoto& w = make();
    w.Timer2->setEnabled(false);
    w.edObra->setFocus();
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(w.Timer3->enabled());
    EXPECT_FALSE(w.Timer2->enabled()) << "the event procedure did not run";
    // Other keys do not trigger either, whatever the box holds.
    type(QStringLiteral("AB"));
    EXPECT_EQ(w.edObra->text(), QStringLiteral("AB"));
    EXPECT_FALSE(w.Timer3->enabled());
    EXPECT_FALSE(QDir(QStringLiteral("Eventos/AB")).exists());
}

TEST_F(Event, TheKeypadEnterRunsTheEventAsTheMainEnterDoes) {
    TFFoto& w = make(300);  // no camera: each wait ends by its bound
    store(1, 3);
    const struct {
        Qt::Key key;
        QString code;
    } rows[] = {{Qt::Key_Return, QStringLiteral("RETURN")}, {Qt::Key_Enter, QStringLiteral("KEYPAD")}};
    for (const auto& row : rows) {
        w.edObra->setText(row.code);
        pressKey(row.key);
        EXPECT_TRUE(w.edObra->text().isEmpty()) << row.code.toStdString();
        EXPECT_TRUE(w.Timer3->enabled()) << row.code.toStdString();
        expectPhotoFiles(QStringLiteral("Eventos/") + row.code, 3);
        w.Timer3->setEnabled(false);  // no tick of the event timer during the next row
    }
}

// A failed typed event shows a message box; Return closes the box on its press, and the
// key's release then comes to the code box, which has the focus again. Only an Enter
// pressed in the code box too is a reading.
TEST_F(Event, OnlyAnEnterPressedAndReleasedInTheCodeBoxRunsTheEvent) {
    TFFoto& w = make(300);  // no camera: each wait ends by its bound
    store(1, 3);
    QFile blocker(QStringLiteral("Eventos/BAD"));  // the folder cannot be made, each run fails
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.edObra->setFocus();
    type(QStringLiteral("BAD"));
    const auto send = [&](QEvent::Type type, Qt::Key key) {
        if (type == QEvent::FocusOut) {
            QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(w.edObra, &focusOut);
            return;
        }
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w.edObra, &event);
    };
    struct Step {
        QEvent::Type type;
        Qt::Key key;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool runs;
    } rows[] = {
        {"Return pressed and released in the code box", {{QEvent::KeyPress, Qt::Key_Return}, {QEvent::KeyRelease, Qt::Key_Return}}, true},
        {"the release of a Return that closed the box", {{QEvent::KeyRelease, Qt::Key_Return}}, false},
        {"the release of a keypad Enter that closed the box", {{QEvent::KeyRelease, Qt::Key_Enter}}, false},
        {"keypad Enter pressed and released in the code box", {{QEvent::KeyPress, Qt::Key_Enter}, {QEvent::KeyRelease, Qt::Key_Enter}}, true},
        {"Return pressed, the code box lost the focus before the release",
         {{QEvent::KeyPress, Qt::Key_Return}, {QEvent::FocusOut, Qt::Key_unknown}, {QEvent::KeyRelease, Qt::Key_Return}}, false},
    };
    int runs = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const Step& step : row.steps) send(step.type, step.key);
        runs += row.runs ? 1 : 0;
        EXPECT_EQ(testsupport::FailureRecorder::messages().size(), runs) << "the event ran again";
        EXPECT_EQ(w.edObra->text(), QStringLiteral("BAD"));
        EXPECT_FALSE(w.Timer3->enabled());
    }
}

TEST_F(Event, EventTimerTickWithAnEmptyBoxOnlyRunsTheClosingSteps) {
    TFFoto& w = make();
    store(1, 3);
    w.Timer2->setEnabled(false);
    w.Timer3->setEnabled(true);
    w.ILLed1->setValue(true);
    w.VLDSVideoLogger1->setEnabled(true);
    w.Text(w.Timer3);
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_FALSE(w.Timer3->enabled());
    EXPECT_FALSE(w.ILLed1->value());
    EXPECT_FALSE(w.VLDSVideoLogger1->Enabled());
    EXPECT_TRUE(w.marca_evento.isEmpty());
    EXPECT_EQ(QDir(QStringLiteral("Eventos")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(Event, TextTypedAfterAnEventBecomesAnEventOfItsOwnOnTheTimerTick) {
    TFFoto& w = make();
    store(1, 12);
    w.edObra->setText(QStringLiteral("LATE"));
    {
        auto feeder = feed(13);
        w.Text(w.Timer3);
    }
    expectPhotoFiles(QStringLiteral("Eventos/LATE"), 12);
    EXPECT_EQ(w.edObra->text(), QStringLiteral("LATE")) << "the tick neither empties the box";
    EXPECT_FALSE(w.Timer3->enabled()) << "nor starts the event timer again";
}

TEST_F(Event, FolderInTheWayOfSlotFiveStopsTheWritingThereAndIsShownByTheFailureHandler) {
    TFFoto& w = make();
    store(1, 12);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Eventos/X/ev5.jpg")));
    ASSERT_TRUE(QFile(QStringLiteral("Eventos/X/ev9.jpg")).open(QIODevice::WriteOnly));
    std::array<ui::TPicture, 13> before;
    for (int i = 1; i <= 12; ++i) before[i] = w.Image[static_cast<std::size_t>(i)]->Picture();
    w.edObra->setFocus();
    type(QStringLiteral("X"));
    {
        auto feeder = feed(13);
        pressKey(Qt::Key_Return);
    }
    ASSERT_EQ(testsupport::FailureRecorder::messages().size(), 1);
    EXPECT_EQ(testsupport::FailureRecorder::messages().front(),
              QStringLiteral("Cannot create file \"%1\". Is a directory").arg(workPath(QStringLiteral("Eventos/X/ev5.jpg"))));
    expectPhotoFiles(QStringLiteral("Eventos/X"), 4, {5, 9});  // the folder in the way, an older file
    EXPECT_EQ(QFileInfo(QStringLiteral("Eventos/X/ev9.jpg")).size(), 0) << "a later file is not touched";
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(w.Image[static_cast<std::size_t>(i)]->Picture().image(), slot(i)) << i;
    for (int i = 6; i <= 12; ++i)
        EXPECT_EQ(w.Image[static_cast<std::size_t>(i)]->Picture().image(), before[i].image()) << i;
    // The closing steps ran; the key handler neither emptied the box nor armed the timer.
    EXPECT_FALSE(w.en_evento);
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_FALSE(w.ILLed1->value());
    EXPECT_EQ(w.edObra->text(), QStringLiteral("X"));
    EXPECT_FALSE(w.Timer3->enabled());

    // The next trigger marks a new frame and fixes a new target.
    ASSERT_TRUE(QDir(QStringLiteral("Eventos/X/ev5.jpg")).removeRecursively());
    const int index = w.indice_foto;
    const int next = *sequenceOf(slot(index)) + 1;
    {
        auto feeder = feed(next);
        pressKey(Qt::Key_Return);
    }
    EXPECT_EQ(w.indice_foto, (index + 5) % 12 + 1);
    EXPECT_TRUE(stampOf(slot(index % 12 + 1), {QStringLiteral("X")})->marked);
    expectPhotoFiles(QStringLiteral("Eventos/X"), 12);
    EXPECT_TRUE(w.edObra->text().isEmpty());
}

TEST_F(Event, OnAFullDiskTheEventFailsAndTheEarlierPhotographsStayWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    testsupport::Tmpfs disk(workPath(), 4 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    QDir::setCurrent(workPath());  // onto the new file system

    const std::array<QByteArray, 13> earlier = firstEventOfK();
    TFFoto& w = *window;

    {
        QFile filler(QStringLiteral("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) > 0) {
        }
    }
    w.edObra->setFocus();
    type(QStringLiteral("K"));
    {
        auto feeder = feed(*sequenceOf(slot(w.indice_foto)) + 1);
        pressKey(Qt::Key_Return);
    }
    ASSERT_EQ(testsupport::FailureRecorder::messages().size(), 1);
    EXPECT_EQ(testsupport::FailureRecorder::messages().front(),
              QStringLiteral("Cannot create file \"%1\". No space left on device").arg(workPath(QStringLiteral("Eventos/K/ev1.jpg"))));
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(testsupport::fileContents(QStringLiteral("Eventos/K/ev%1.jpg").arg(i)), earlier[i]) << "ev" << i << ".jpg";
    QStringList names = QDir(QStringLiteral("Eventos/K")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(names.size(), 12) << "no temporary file is left: " << names.join(u' ').toStdString();

    // With room again the next event replaces them all.
    ASSERT_TRUE(QFile::remove(QStringLiteral("filler")));
    {
        auto feeder = feed(*sequenceOf(slot(w.indice_foto)) + 1);
        pressKey(Qt::Key_Return);
    }
    expectPhotoFiles(QStringLiteral("Eventos/K"), 12);
    EXPECT_NE(testsupport::fileContents(QStringLiteral("Eventos/K/ev1.jpg")), earlier[1]);
    EXPECT_EQ(testsupport::FailureRecorder::messages().size(), 1);
}

// Each photograph needs only the room of the one it replaces, as when they are written
// one by one: the older photographs an event replaces never crowd out its later ones.
TEST_F(Event, OnANearlyFullDiskEachPhotographTakesTheRoomOfTheOneItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    testsupport::Tmpfs disk(workPath(), 4 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    QDir::setCurrent(workPath());  // onto the new file system

    const std::array<QByteArray, 13> earlier = firstEventOfK();
    TFFoto& w = *window;
    qint64 largest = 0;
    for (int i = 1; i <= 12; ++i) largest = std::max(largest, static_cast<qint64>(earlier[i].size()));

    // Room for one photograph and a little more, far less than two.
    {
        struct statvfs status {};
        ASSERT_EQ(::statvfs(".", &status), 0);
        const qint64 room = static_cast<qint64>(status.f_bavail) * static_cast<qint64>(status.f_frsize);
        const qint64 keep = largest + largest / 4 + 8192;
        ASSERT_GT(room, keep);
        QFile filler(QStringLiteral("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        ASSERT_EQ(filler.write(QByteArray(room - keep, 'x')), room - keep);
    }
    w.edObra->setFocus();
    type(QStringLiteral("K"));
    {
        auto feeder = feed(*sequenceOf(slot(w.indice_foto)) + 1);
        pressKey(Qt::Key_Return);
    }
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty())
        << testsupport::FailureRecorder::messages().join(u'\n').toStdString();
    expectPhotoFiles(QStringLiteral("Eventos/K"), 12);
    int replaced = 0;
    for (int i = 1; i <= 12; ++i) {
        const QByteArray now = testsupport::fileContents(QStringLiteral("Eventos/K/ev%1.jpg").arg(i));
        const auto& shown = w.Image[static_cast<std::size_t>(i)]->Picture().encode();
        EXPECT_EQ(now, QByteArray(reinterpret_cast<const char*>(shown.data()), static_cast<qsizetype>(shown.size())))
            << "ev" << i << ".jpg holds this event's photograph";
        if (now != earlier[i]) ++replaced;
    }
    EXPECT_EQ(replaced, 6) << "the six frames after the reading are new";
    EXPECT_EQ(QDir(QStringLiteral("Eventos/K")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 12);
}

TEST_F(Event, WaitWithoutFramesEndsByItsBoundAndWritesWhatTheRingHolds) {
    TFFoto& w = make(300);
    store(1, 3);
    w.edObra->setText(kNoRead);
    w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
    EXPECT_FALSE(w.en_evento);
    EXPECT_TRUE(w.marca_evento.isEmpty()) << "no later frame carries the marker of a wait cut short";
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_TRUE(w.Timer3->enabled());
    EXPECT_TRUE(w.edObra->text().isEmpty());
    // "NO READ" leaves its code's folder empty and writes into the stamped one.
    EXPECT_TRUE(QDir(QStringLiteral("Eventos/NO READ")).exists());
    EXPECT_TRUE(QDir(QStringLiteral("Eventos/NO READ")).isEmpty());
    expectPhotoFiles(QStringLiteral("Eventos/NO READ-07032024-09-01"), 3);
    store(4, 1);
    EXPECT_FALSE(stampOf(slot(4), {QString()})->marked);
}

TEST_F(Event, ClosingTheWindowEndsAWaitAndWritesWhatTheRingHolds) {
    TFFoto& w = make(600000);
    store(1, 2);
    w.edObra->setText(QStringLiteral("C"));
    QTimer::singleShot(50ms, [&] { w.close(); });
    w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);
    EXPECT_FALSE(w.en_evento);
    expectPhotoFiles(QStringLiteral("Eventos/C"), 2);
}

}  // namespace
