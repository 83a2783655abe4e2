// The running station with the virtual camera: frames flow into the ring, and a code
// typed into the box and Enter leave the event's twelve photographs, at the camera rates
// slower than the frame gate too, and when the camera fails while an event waits.
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gst/gst.h>
#include <mutex>
#include <optional>

#include "platform/capture/camera/capture.h"
#include "platform/core/application.h"
#include "platform/ui/image_control.h"
#include "station/frame_stamp.h"
#include "station/running_mean.h"
#include "tests/station/event_input.h"
#include "tests/station/station_fixture.h"
#include "tests/support/jpeg_facts.h"

namespace {

using namespace std::chrono_literals;

const QDateTime kNow(QDate(2024, 3, 7), QTime(9, 41, 12, 345));
const QLocale kLocale(QStringLiteral("en_US"));

class EventWindow : public testsupport::StationFixture {
protected:
    // Whether the picture's banner is exactly the stamp of this code and marker (the
    // clock is fixed, so only the code and the marker differ between stamps).
    static bool bannerReads(const QImage& picture, const QString& code, const QString& marker) {
        QImage expected = picture.copy();
        drawFrameStamp(expected, stampText(code, kNow, kLocale, marker));
        const QRect band(0, 0, picture.width() - 27, 48);
        return expected.copy(band) == picture.copy(band);
    }
};

// Counts the frames the camera hands out, beside the window's own sinks.
class CameraFrames : public capture::FrameSink {
public:
    explicit CameraFrames(capture::TVLDSCapture& capture) : capture_(capture) { capture_.linkSink(this); }
    ~CameraFrames() override { capture_.unlinkSink(this); }
    void frameArrived(const capture::VideoFrame&) override { ++count_; }
    void streamEnded() override {}
    int count() const { return count_.load(); }

private:
    capture::TVLDSCapture& capture_;
    std::atomic<int> count_{0};
};

// Holds the camera at the first frame it numbers `frame` or later (from 0, the number
// the camera stamps as the buffer's offset): the streaming thread waits inside this sink,
// linked after the window's, so the window has that frame and the camera makes no other
// until released. Without a queue in the capture, the camera draws on that thread.
class CameraHold : public capture::FrameSink {
public:
    CameraHold(capture::TVLDSCapture& capture, std::uint64_t frame) : capture_(capture), frame_(frame) {
        capture_.linkSink(this);
    }
    ~CameraHold() override {
        release();
        capture_.unlinkSink(this);
    }
    void frameArrived(const capture::VideoFrame& frame) override {
        const GstBuffer* buffer = frame.buffer();
        if (buffer == nullptr || GST_BUFFER_OFFSET(buffer) == GST_BUFFER_OFFSET_NONE || GST_BUFFER_OFFSET(buffer) < frame_) return;
        std::unique_lock lock(mutex_);
        if (released_) return;
        heldAt_ = GST_BUFFER_OFFSET(buffer);
        wake_.wait(lock, [this] { return released_; });
    }
    void stopWaiting() override { release(); }
    void streamEnded() override {}
    // The number of the frame the camera is held at, once it is.
    std::optional<std::uint64_t> heldAt() const {
        std::lock_guard lock(mutex_);
        return heldAt_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    capture::TVLDSCapture& capture_;
    const std::uint64_t frame_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::uint64_t> heldAt_;  // guarded by mutex_
    bool released_ = false;                // guarded by mutex_
};

// The virtual camera's settings, read when the window builds its capture.
class CameraSettings {
public:
    CameraSettings(int fps, int failAfter = 0) {
        qputenv("LUMBRANO_VCAM_FPS", QByteArray::number(fps));
        if (failAfter > 0) qputenv("LUMBRANO_VCAM_FAIL_AFTER", QByteArray::number(failAfter));
    }
    ~CameraSettings() {
        qunsetenv("LUMBRANO_VCAM_FPS");
        qunsetenv("LUMBRANO_VCAM_FAIL_AFTER");
    }
};

TEST_F(EventWindow, CodeAndEnterWriteSixFramesBeforeAndSixAfterTheFirstMarked) {
    TFFotoEnvironment env = patientEnvironment();
    env.now = [] { return kNow; };
    env.locale = kLocale;
    TFFoto& w = createAndShow(env);
    ASSERT_TRUE(waitForStoredFrames(30)) << "frames from the virtual camera reach the ring";
    EXPECT_GE(w.indice_foto, 1);
    const auto mean = readMeanCaption(w.ltiempo->text(), kLocale);
    ASSERT_TRUE(mean.has_value()) << w.ltiempo->text().toStdString();
    EXPECT_GT(*mean, 0.0) << "the running mean of the intervals between stored frames";
    RecordProperty("ltiempo", w.ltiempo->text().trimmed().toStdString());

    w.edObra->setFocus();
    testsupport::typeText(w.edObra, QStringLiteral("EV7"));
    const int storedBefore = w.contador_fotos;
    testsupport::pressKey(w.edObra, Qt::Key_Return);  // the whole event runs inside the key release
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty()) << testsupport::FailureRecorder::messages().join(u'\n').toStdString();
    EXPECT_EQ(w.contador_fotos - storedBefore, 6);
    EXPECT_TRUE(w.edObra->text().isEmpty());

    const int target = w.indice_foto;  // the ring still holds: nothing was dispatched since
    for (int i = 1; i <= 12; ++i) {
        const QString path = workPath(QStringLiteral("Eventos/EV7/ev%1.jpg").arg(i));
        const auto facts = testsupport::inspectJpeg(path);
        ASSERT_TRUE(facts.has_value()) << path.toStdString();
        EXPECT_EQ(facts->width, 768);
        EXPECT_EQ(facts->height, 1024);
        EXPECT_EQ(facts->components, 3);
        EXPECT_FALSE(facts->progressive);
        EXPECT_EQ(facts->firstLuminanceQuant, 3);
        // The file is the thumbnail's picture, which is the ring slot's.
        const ui::TPicture& thumbnail = w.Image[static_cast<std::size_t>(i)]->Picture();
        EXPECT_EQ(thumbnail.image(), w.fotos[static_cast<std::size_t>(i)].image()) << i;
        const std::vector<std::uint8_t>& encoded = thumbnail.encode();
        EXPECT_EQ(testsupport::fileContents(path), QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size())));
        // Slots target-5 .. target hold the six frames after the trigger, the first marked;
        // the six before were stored before the code was typed (nothing was dispatched while typing).
        const int age = (target - i + 12) % 12;  // 0: the newest
        const QImage& picture = thumbnail.image();
        if (age <= 5) {
            EXPECT_TRUE(bannerReads(picture, QStringLiteral("EV7"), age == 5 ? kTriggerMarker : QString())) << "slot " << i;
        } else {
            EXPECT_TRUE(bannerReads(picture, QString(), QString())) << "slot " << i;
        }
    }
}

// A camera slower than the frame gate's 50 ms: each frame tends to come while the gate
// is closed. The ring still takes the camera's frames: after two rings' worth of them an
// event writes twelve photographs, and the next event's share none with the one before.
TEST_F(EventWindow, SlowCameraKeepsTheRingFreshForEveryEvent) {
    constexpr int kFramesBetween = 2 * kRingSlots;  // what the camera gives before each event
    for (const int fps : {10, 5}) {
        SCOPED_TRACE(testing::Message() << fps << " frames per second");
        window.reset();
        viewer.reset();
        TFFoto* w = nullptr;
        {
            const CameraSettings camera(fps);
            w = &createAndShow();
        }
        ASSERT_TRUE(w->VLDSCapture1->Running());
        const CameraFrames frames(*w->VLDSCapture1);
        std::array<std::array<QByteArray, kRingSlots + 1>, 2> photographs;
        for (int event = 0; event < 2; ++event) {
            const int until = frames.count() + kFramesBetween;
            ASSERT_TRUE(testsupport::pumpUntil([&] { return frames.count() >= until; }, 60s));
            const QString code = QStringLiteral("F%1E%2").arg(fps).arg(event + 1);
            w->edObra->setFocus();
            testsupport::typeText(w->edObra, code);
            testsupport::pressKey(w->edObra, Qt::Key_Return);
            for (int i = 1; i <= kRingSlots; ++i) {
                const QString path = workPath(QStringLiteral("Eventos/%1/ev%2.jpg").arg(code).arg(i));
                ASSERT_TRUE(testsupport::inspectJpeg(path).has_value()) << path.toStdString();
                photographs[event][i] = testsupport::fileContents(path);
            }
        }
        for (int i = 1; i <= kRingSlots; ++i)
            for (int j = 1; j <= kRingSlots; ++j)
                EXPECT_NE(photographs[1][i], photographs[0][j]) << "second event's ev" << i << ".jpg is the first's ev" << j << ".jpg";
        EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty()) << testsupport::FailureRecorder::messages().join(u'\n').toStdString();
    }
}

// The camera fails (unplugged) while an event waits for its frames after the reading.
// The failure handler stands for a message box the operator leaves open: a modal loop
// that runs the window's messages and returns only when released, here once the event's
// photographs are on disk (or after a long while, when they do not come).
TEST_F(EventWindow, ACameraFailingWhileAnEventWaitsHoldsNeitherTheEventNorItsPhotographs) {
    // The camera passes its frames 0 .. kFailAfter-1 and fails at the next. It is held at
    // frame kReadingAt until the event waits, so the reading comes after a full ring and
    // four frames before the failure, however late the test gets to it: the event, which
    // waits for six stored frames, can store at most five (the held one among them)
    // before the failure cuts it short.
    constexpr int kFailAfter = 20;
    constexpr int kReadingAt = kFailAfter - 4;
    TFFoto* w = nullptr;
    {
        const CameraSettings camera(2, kFailAfter);
        TFFotoEnvironment environment;  // the station's own bound: 2 s without a stored frame ends a wait
        w = &createAndShow(environment);
    }
    ASSERT_TRUE(w->VLDSCapture1->Running());
    CameraHold hold(*w->VLDSCapture1, kReadingAt);
    bool failedWhileWaiting = false;
    QObject::connect(w->VLDSCapture1.get(), &capture::TVLDSCapture::errorOccurred, w,
                     [&] { failedWhileWaiting = w->en_evento; });
    QStringList shown;
    bool photographsWhileOpen = false;
    const QString lastPhotograph = workPath(QStringLiteral("Eventos/FALLO/ev12.jpg"));
    core::Application::setFailureHandler([&](const QString& message) {
        shown << message;
        photographsWhileOpen = testsupport::pumpUntil([&] { return QFile::exists(lastPhotograph); }, 20s);
    });
    const auto restoreHandler = qScopeGuard([] { testsupport::FailureRecorder::install(); });

    ASSERT_TRUE(testsupport::pumpUntil([&] { return hold.heldAt().has_value() || !shown.isEmpty(); }, 60s));
    ASSERT_TRUE(hold.heldAt().has_value()) << "the camera failed before it was held";
    // The camera goes on once the event waits; the wait runs the timers.
    QTimer releaseWhileWaiting;
    QObject::connect(&releaseWhileWaiting, &QTimer::timeout, [&] {
        if (w->en_evento) hold.release();
    });
    releaseWhileWaiting.start(10ms);
    w->edObra->setFocus();
    testsupport::typeText(w->edObra, QStringLiteral("FALLO"));
    testsupport::pressKey(w->edObra, Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !shown.isEmpty(); }, 60s)) << "the failure is reported";
    EXPECT_TRUE(failedWhileWaiting);
    EXPECT_TRUE(photographsWhileOpen) << "the event wrote its photographs while the report waited for the operator";
    for (int i = 1; i <= kRingSlots; ++i)
        EXPECT_TRUE(testsupport::inspectJpeg(workPath(QStringLiteral("Eventos/FALLO/ev%1.jpg").arg(i))).has_value()) << i;
    EXPECT_TRUE(w->edObra->text().isEmpty()) << "the event ended as any other";
    testsupport::pumpFor(300ms);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.front().contains(QLatin1String("Lumbrano Virtual Camera"))) << shown.front().toStdString();

    // The buttons show the capture stopped, as after "Detener medio".
    EXPECT_FALSE(w->VLDSCapture1->Running());
    EXPECT_FALSE(w->StopButton->isEnabled());
    EXPECT_TRUE(w->StartButton->isEnabled());
    EXPECT_FALSE(w->SnapshotButton->isEnabled());
    EXPECT_FALSE(w->DVGroupBox->isEnabled());
    EXPECT_FALSE(w->OpenButton->isEnabled());
    EXPECT_TRUE(w->CloseButton->isEnabled());
    // One press of "Iniciar captura" brings the frames back.
    w->StartButton->click();
    EXPECT_TRUE(w->VLDSCapture1->Running());
    EXPECT_TRUE(waitForStoredFrames(3, 60s));
    EXPECT_TRUE(w->StopButton->isEnabled());
    EXPECT_FALSE(w->StartButton->isEnabled());
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace
