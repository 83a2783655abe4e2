// The real program as a barcode reader's peer meets it: started headless beside a
// settings file that stores the listener as active, it listens on port 6000 from the
// start; a code sent over TCP leaves the event's twelve photographs.
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "platform/jpeg/jpeg_codec.h"
#include "tests/e2e/station_process.h"
#include "tests/support/jpeg_facts.h"
#include "tests/support/pump.h"
#include "tests/support/station_port.h"
#include "tests/support/tcp_peer.h"

namespace {

using testsupport::kStationStartUpPort;
using testsupport::portFreeForStation;

// The program beside a settings file that stores the listener as active.
class TcpTriggerProcess : public testsupport::StationProcessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StationProcessTest::SetUp());
        ASSERT_TRUE(writeSettingsFile("[FFiltro]\r\nTCPServer_Active=TRUE\r\n"));
    }
};

TEST_F(TcpTriggerProcess, ACodeSentToTheStoredListenerLeavesTwelvePhotographs) {
    LEAVE_TEST_IF_STATION_PORT_HELD(!portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " is in use on this machine; the station listens there at start-up");

    ASSERT_NO_FATAL_FAILURE(start());

    std::unique_ptr<testsupport::TcpPeer> peer;
    ASSERT_TRUE(waitForListener(kStationStartUpPort, peer)) << process.readAll().toStdString();
    ASSERT_TRUE(peer->connected()) << "the station ended: " << process.readAll().toStdString();
    // Frames flow once the window is shown: the frame ring creates "Eventos".
    ASSERT_TRUE(waitForStoredFrames());

    // A ring filled only since start-up may hold fewer than twelve frames; the code sent
    // first gets an event of its own, so the ring holds at least its six frames when the
    // station reads the next line.
    ASSERT_TRUE(peer->send("WARM\nABC\n"));
    const QString folder = eventsFolder() + QStringLiteral("/ABC");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return QFile::exists(folder + QStringLiteral("/ev12.jpg")); },
                                       std::chrono::seconds(30)))
        << process.readAll().toStdString();

    // Closing the window lets the save under way finish before the program ends.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();

    for (int slot = 1; slot <= 12; ++slot) {
        const QString path = folder + QStringLiteral("/ev%1.jpg").arg(slot);
        SCOPED_TRACE(path.toStdString());
        const auto facts = testsupport::inspectJpeg(path);
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->width, 768);
        EXPECT_EQ(facts->height, 1024);
        EXPECT_FALSE(facts->progressive);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\xFF\xD9")) << "the file is whole";
        const jpeg::RgbImage decoded =
            jpeg::decodeToRgb(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        EXPECT_EQ(decoded.width, 768);
        EXPECT_EQ(decoded.height, 1024);
    }
}

}  // namespace
