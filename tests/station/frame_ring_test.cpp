// The frame ring, the frame gate and the per-frame handler, on a real main window that
// is created but not shown (so the camera does not run), fed with synthetic frames
// directly or through the real per-frame filter.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/capture/camera/generic_filter.h"
#include "platform/ui/timer.h"
#include "station/frame_stamp.h"
#include "station/running_mean.h"
#include "tests/station/frame_samples.h"
#include "tests/station/station_fixture.h"

namespace {

using testsupport::colourOf;
using testsupport::makeFrame;
using testsupport::sequenceOf;

const QDateTime kNow(QDate(2024, 3, 7), QTime(9, 41, 12, 345));
constexpr int kW = 320;
constexpr int kH = 240;

class FrameRing : public testsupport::StationFixture {
protected:
    TFFoto& make() {
        TFFotoEnvironment env;
        env.now = [] { return kNow; };
        env.locale = QLocale(QStringLiteral("en_US"));
        return create(env);
    }
    // What a slot must hold for this frame: the frame with the stamp drawn over it.
    static QImage stamped(const capture::VideoFrame& frame, const QString& code, const QString& marker) {
        QImage image = frame.image().copy();
        drawFrameStamp(image, stampText(code, kNow, QLocale(QStringLiteral("en_US")), marker));
        return image;
    }
    const QImage& slot(int i) const { return window->fotos[static_cast<std::size_t>(i)].image(); }
};

TEST_F(FrameRing, SlotsFillInOrderAndWrapFrom12To1KeepingTheTwelveNewest) {
    TFFoto& w = make();
    struct Expect {
        int frame;
        int slot;
    };
    const Expect table[] = {{1, 1}, {12, 12}, {13, 1}, {24, 12}, {25, 1}};
    const Expect* next = std::begin(table);
    for (int n = 1; n <= 25; ++n) {
        w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(n)));
        ASSERT_EQ(w.contador_fotos, n);
        ASSERT_GE(w.indice_foto, 1);
        ASSERT_LE(w.indice_foto, 12);
        if (next != std::end(table) && next->frame == n) {
            EXPECT_EQ(w.indice_foto, next->slot) << "frame " << n;
            ++next;
        }
        // The slot written last holds this frame, the one before it the frame before, ...
        for (int back = 0; back < std::min(n, 12); ++back) {
            const int s = (w.indice_foto - 1 - back + 12) % 12 + 1;
            ASSERT_EQ(sequenceOf(slot(s)), n - back) << "frame " << n << ", slot " << s;
        }
        // ... and the slots not reached yet stay empty.
        for (int s = n + 1; s <= 12; ++s) ASSERT_TRUE(w.fotos[static_cast<std::size_t>(s)].isEmpty()) << s;
    }
}

TEST_F(FrameRing, StoredFrameIsTheStampedCopyWithTheCodeBoxTextAndEncodesNothing) {
    TFFoto& w = make();
    const capture::VideoFrame empty = makeFrame(kW, kH, colourOf(1));
    w.VLGenericFilter1ProcessData(empty);
    EXPECT_EQ(slot(1), stamped(empty, QString(), QString())) << "an empty box: the stamp begins with --->";
    w.edObra->setText(QStringLiteral("AB-1234"));
    const capture::VideoFrame coded = makeFrame(kW, kH, colourOf(2));
    w.VLGenericFilter1ProcessData(coded);
    EXPECT_EQ(slot(2), stamped(coded, QStringLiteral("AB-1234"), QString()));
    EXPECT_FALSE(w.fotos[2].isEncoded()) << "encoding waits until the slot is written to a file";
    // The camera's frame is untouched: the stamp went on a copy.
    EXPECT_EQ(coded.image().pixel(0, 0), colourOf(2));
    // Side effects of a stored frame: "Eventos" exists, the gate timer runs, the snapshot
    // button is enabled and the caption shows a number.
    EXPECT_TRUE(QDir(QStringLiteral("Eventos")).exists());
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_TRUE(w.SnapshotButton->isEnabled());
    EXPECT_TRUE(readMeanCaption(w.ltiempo->text(), QLocale(QStringLiteral("en_US"))).has_value()) << w.ltiempo->text().toStdString();
}

TEST_F(FrameRing, MarkerIsDrawnOnExactlyOneFrameEvenWhenSetTwice) {
    TFFoto& w = make();
    // Wide enough that the whole line, marker included, lies on the frame.
    const capture::VideoFrame a = makeFrame(768, kH, colourOf(1));
    const capture::VideoFrame b = makeFrame(768, kH, colourOf(2));
    w.VLGenericFilter1ProcessData(a);
    w.marca_evento = kTriggerMarker;
    w.marca_evento = kTriggerMarker;
    w.VLGenericFilter1ProcessData(a);
    w.VLGenericFilter1ProcessData(b);
    EXPECT_EQ(slot(1), stamped(a, {}, {}));
    EXPECT_EQ(slot(2), stamped(a, {}, kTriggerMarker));
    EXPECT_NE(slot(2), stamped(a, {}, kTriggerMarker + kTriggerMarker));
    EXPECT_EQ(slot(3), stamped(b, {}, {}));
    EXPECT_TRUE(w.marca_evento.isEmpty());
}

TEST_F(FrameRing, HoldKeepsTheRingAtTheTargetSlotUntilTheEventEnds) {
    TFFoto& w = make();
    for (int n = 1; n <= 3; ++n) w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(n)));
    w.en_evento = true;
    w.indice_final = 3;
    w.Timer2->setEnabled(false);
    for (int n = 4; n <= 6; ++n) w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(n)));
    EXPECT_EQ(w.indice_foto, 3);
    EXPECT_EQ(w.contador_fotos, 3);
    EXPECT_EQ(sequenceOf(slot(3)), 3);
    EXPECT_TRUE(w.fotos[4].isEmpty());
    EXPECT_FALSE(w.Timer2->enabled()) << "a held frame runs none of the handler's steps";
    // An event whose target is not reached yet does not hold.
    w.indice_final = 5;
    w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(7)));
    EXPECT_EQ(w.indice_foto, 4);
    w.en_evento = false;
    w.indice_final = 4;
    w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(8)));
    EXPECT_EQ(w.indice_foto, 5) << "after the event the next frame goes into the slot after the target";
    EXPECT_EQ(sequenceOf(slot(5)), 8);
}

TEST_F(FrameRing, FirstStoredFrameShowsHalfTheTimeSinceTheWindowWasCreated) {
    QElapsedTimer beforeCreate;
    beforeCreate.start();
    TFFoto& w = make();
    QElapsedTimer afterCreate;
    afterCreate.start();
    EXPECT_EQ(w.ltiempo->text(), QStringLiteral("0"));
    testsupport::pumpFor(std::chrono::milliseconds(80));
    const qint64 least = afterCreate.elapsed();
    w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(1)));
    const qint64 most = beforeCreate.elapsed();
    const auto shown = readMeanCaption(w.ltiempo->text(), QLocale(QStringLiteral("en_US")));
    ASSERT_TRUE(shown.has_value());
    EXPECT_GE(*shown, least / 2.0);
    EXPECT_LE(*shown, most / 2.0);
    EXPECT_EQ(w.ltiempo->text().size(), 10);
}

TEST_F(FrameRing, BlockedEventsFolderIsNotReportedAndTheFrameIsStillStored) {
    QFile blocker(QStringLiteral("Eventos"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFFoto& w = make();
    w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(1)));
    EXPECT_EQ(w.indice_foto, 1);
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty());
}

// ---- Through the real per-frame filter -------------------------------------------
// The filter's drain is a posted event: sendPostedEvents delivers it without letting a
// timer tick in between, so these cases do not depend on the machine's speed.

TEST_F(FrameRing, FramesQueuedTogetherAreAllStored) {
    TFFoto& w = make();
    w.VLGenericFilter1->setEnabled(true);
    for (int n = 1; n <= 5; ++n) w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(n)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.contador_fotos, 5);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(sequenceOf(slot(n)), n);
}

TEST_F(FrameRing, GateTickClosesTheFilterAndTheNewestFrameItTurnedAwayIsStoredWhenItOpens) {
    TFFoto& w = make();
    w.VLGenericFilter1->setEnabled(true);
    w.Timer2Timer(w.Timer2);  // 50 ms without a stored frame: the gate closes
    EXPECT_FALSE(w.VLGenericFilter1->Enabled());
    // A camera slower than the gate offers each frame while it is closed: the frame
    // waits for the gate instead of being lost.
    w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(1)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.contador_fotos, 0) << "offered while closed";
    w.Timer2Timer(w.Timer2);  // and opens 50 ms later
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.contador_fotos, 1);
    EXPECT_EQ(sequenceOf(slot(1)), 1);
    w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(2)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.contador_fotos, 2);
    // A frame still queued when the gate closes, and a newer one offered while it is
    // closed: only the newer is stored, when the gate opens.
    w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(3)));
    w.Timer2Timer(w.Timer2);
    QCoreApplication::sendPostedEvents();
    w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(4)));
    EXPECT_EQ(w.contador_fotos, 2);
    EXPECT_EQ(w.VLGenericFilter1->pendingCount(), 0u);
    w.Timer2Timer(w.Timer2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.contador_fotos, 3);
    EXPECT_EQ(sequenceOf(slot(3)), 4);
}

TEST_F(FrameRing, GateTimerTicksOnlyAfter50MsWithoutAStoredFrame) {
    TFFoto& w = make();
    // The real timer: wait for a tick to close the gate; a frame then is not stored yet.
    w.VLGenericFilter1->setEnabled(true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !w.VLGenericFilter1->Enabled(); }));
    w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(1)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.contador_fotos, 0);
    // The next tick opens it and the frame is stored; one offered then is stored at once
    // and starts a full period afresh.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return w.contador_fotos == 1; }));
    w.VLGenericFilter1->frameArrived(makeFrame(kW, kH, colourOf(2)));
    QCoreApplication::sendPostedEvents();
    QElapsedTimer sinceStored;
    sinceStored.start();
    EXPECT_EQ(w.contador_fotos, 2);
    EXPECT_EQ(sequenceOf(slot(2)), 2);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !w.VLGenericFilter1->Enabled(); }));
    EXPECT_GE(sinceStored.elapsed(), 45) << "the stored frame restarted the 50 ms period";
}

TEST_F(FrameRing, SnapshotButtonOpensTheGateAndArmsTheEventTimer) {
    TFFoto& w = make();
    w.VLGenericFilter1->setEnabled(false);
    w.Timer2->setEnabled(false);
    w.SnapshotButtonClick(w.SnapshotButton);
    EXPECT_TRUE(w.VLGenericFilter1->Enabled());
    EXPECT_TRUE(w.Timer2->enabled());
    EXPECT_TRUE(w.Timer3->enabled());
    EXPECT_EQ(w.contador_fotos, 0) << "nothing that shows changes at once";
}

TEST_F(FrameRing, FailureInsideTheHandlerIsReportedAndLeavesTheRingAsItWas) {
    TFFoto& w = make();
    w.VLGenericFilter1ProcessData(makeFrame(kW, kH, colourOf(1)));
    w.marca_evento = kTriggerMarker;
    w.Timer2->setEnabled(false);
    w.VLGenericFilter1->setEnabled(true);
    w.VLGenericFilter1->frameArrived(capture::VideoFrame{});  // a frame that cannot be copied
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(testsupport::FailureRecorder::messages().size(), 1);
    EXPECT_EQ(w.indice_foto, 1) << "the index goes back";
    EXPECT_EQ(w.contador_fotos, 1);
    EXPECT_TRUE(w.fotos[2].isEmpty());
    EXPECT_EQ(w.marca_evento, kTriggerMarker) << "the marker waits for the next stored frame";
    EXPECT_TRUE(w.Timer2->enabled()) << "the gate runs again";
    // The frame path goes on delivering.
    const capture::VideoFrame next = makeFrame(kW, kH, colourOf(2));
    w.VLGenericFilter1->frameArrived(next);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.indice_foto, 2);
    EXPECT_EQ(slot(2), stamped(next, {}, kTriggerMarker));
}

}  // namespace
