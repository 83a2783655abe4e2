// The real program, started headless in a temporary folder with the virtual camera:
// it stays up, stores frames, ends cleanly when asked to close, and writes its
// settings file beside its executable, which its next start reads back.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "tests/e2e/station_process.h"
#include "tests/support/pump.h"
#include "tests/support/station_port.h"
#include "tests/support/tcp_peer.h"

namespace {

using testsupport::kStationStartUpPort;
using testsupport::portFreeForStation;

// A run that waits until frames are stored, then ends the program as closing its
// window does. The frame ring creates "Eventos": a run after another needs that folder
// removed first.
class StationProcess : public testsupport::StationProcessTest {
protected:
    void runUntilFramesThenClose() {
        ASSERT_TRUE(waitForStoredFrames()) << process.readAll().toStdString();
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAll().toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }
};

TEST_F(StationProcess, RunsUntilClosedAndWritesItsSettings) {
    start();
    // Frames are stored: the frame ring creates "Eventos" in the working folder.
    EXPECT_TRUE(waitForStoredFrames()) << process.readAll().toStdString();
    testsupport::pumpFor(std::chrono::milliseconds(1500));
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAll().toStdString();

    process.terminate();  // closes the main window as the operator would
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    QFile ini(settingsPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.startsWith("[FFiltro]\r\nFormVersion=0\r\nTCPServer_Active=FALSE\r\nTCPServer_DefaultPort=6000\r\n"))
        << text.toStdString();
}

TEST_F(StationProcess, NextStartReadsBackTheFileItWrote) {
    if (!portFreeForStation(kStationStartUpPort))
        GTEST_SKIP() << "port " << kStationStartUpPort << " is in use on this machine; the station listens there at start-up";

    // First run, no file: the new file as the window leaves it.
    start();
    ASSERT_NO_FATAL_FAILURE(runUntilFramesThenClose());
    const QByteArray first = settingsFile();
    ASSERT_TRUE(first.startsWith("[FFiltro]\r\nFormVersion=0\r\nTCPServer_Active=FALSE\r\nTCPServer_DefaultPort=6000\r\n"
                                 "Splitter1_Top=336\r\np="))
        << first.toStdString();

    // The operator's edit: the listener on, another port, a comment.
    QByteArray edited = first;
    edited.replace("TCPServer_Active=FALSE", "TCPServer_Active=TRUE").replace("DefaultPort=6000", "DefaultPort=7000");
    ASSERT_TRUE(writeSettingsFile("; edited by hand\r\n" + edited));
    ASSERT_TRUE(QDir(eventsFolder()).removeRecursively());

    // Second run: the stored state starts the listener on the window's own port.
    start();
    std::unique_ptr<testsupport::TcpPeer> peer;
    EXPECT_TRUE(waitForListener(kStationStartUpPort, peer));
    EXPECT_TRUE(peer->connected()) << process.readAll().toStdString();
    peer.reset();
    ASSERT_NO_FATAL_FAILURE(runUntilFramesThenClose());
    // Everything read came back as it was; the comment is gone.
    EXPECT_EQ(settingsFile().toStdString(), edited.toStdString());
}

}  // namespace
