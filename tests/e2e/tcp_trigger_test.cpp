// The real program as a barcode reader's peer meets it: started headless beside a
// settings file that stores the listener as active, it listens on port 6000 from the
// start; a code sent over TCP leaves the event's twelve photographs, also under a low
// limit on open files with a crowd of idle peers connected.
#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

#include "platform/jpeg/jpeg_codec.h"
#include "tests/e2e/station_process.h"
#include "tests/support/crowd.h"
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

// Peers waiting in the accept queue of the IPv4 listener on `port`.
std::size_t waitingToBeAccepted(std::uint16_t port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return 0;
    table.readLine();  // the heading
    while (!table.atEnd()) {
        unsigned localPort = 0, state = 0, queued = 0;
        // For a listening socket (state 0A) the receive queue is its accept queue.
        if (std::sscanf(table.readLine().constData(), " %*d: %*[0-9A-Fa-f]:%X %*[0-9A-Fa-f]:%*X %X %*X:%X", &localPort,
                        &state, &queued) == 3 &&
            localPort == port && state == 0x0A)
            return queued;
    }
    return 0;
}

// Under a low limit on open files the station still accepts a reader, and a crowd of
// idle peers connected after it is held back in the listen queue before it takes the
// descriptors the reader's event writes its photographs with.
TEST_F(TcpTriggerProcess, UnderALowLimitOnOpenFilesAReaderIsServedBesideACrowd) {
    LEAVE_TEST_IF_STATION_PORT_HELD(!portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " is in use on this machine; the station listens there at start-up");

    for (const rlim_t limit : {64, 48}) {
        SCOPED_TRACE(limit);
        ASSERT_NO_FATAL_FAILURE(startUnderFileLimit(limit));
        std::unique_ptr<testsupport::TcpPeer> reader;
        ASSERT_TRUE(waitForListener(kStationStartUpPort, reader)) << process.readAll().toStdString();
        ASSERT_TRUE(reader->connected()) << "the station ended: " << process.readAll().toStdString();
        ASSERT_TRUE(waitForStoredFrames());

        // Idle peers, one at a time, until ten in a row wait to be accepted: the station
        // has taken as many as it will.
        testsupport::PeerCrowd crowd;
        int peers = 0;
        ASSERT_TRUE(testsupport::fillUntilWaiting(
            crowd, kStationStartUpPort, [](int) { return std::string(); },
            [](int) { return waitingToBeAccepted(kStationStartUpPort) == 0; }, 10, static_cast<int>(limit), &peers));

        // The first code fills the ring (see above); the second gets twelve photographs.
        ASSERT_TRUE(reader->send("WARM\nREADER\n"));
        const QString folder = eventsFolder() + QStringLiteral("/READER");
        EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::holdsTwelvePhotographs(folder); },
                                           std::chrono::seconds(30)))
            << process.readAll().toStdString();

        crowd.clear();
        reader.reset();
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
        ASSERT_TRUE(QDir(eventsFolder()).removeRecursively());
    }
}

}  // namespace
