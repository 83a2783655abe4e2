// The running station with the virtual camera: frames flow into the ring, and a code
// typed into the box and Enter leave the event's twelve photographs.
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/image_control.h"
#include "station/frame_stamp.h"
#include "station/running_mean.h"
#include "tests/station/event_input.h"
#include "tests/station/station_fixture.h"
#include "tests/support/jpeg_facts.h"

namespace {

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

}  // namespace
