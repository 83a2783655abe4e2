// The real program, started headless in a temporary folder with the virtual camera:
// it stays up, stores frames, ends cleanly when asked to close, and writes its
// settings file beside its executable, which its next start reads back.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "tests/e2e/station_process.h"
#include "tests/support/nice_probe.h"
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

// Qt's own command-line options would retitle the window, mirror its layout, replace
// its style or pick another display; the station reads no command line, so none acts.
// A platform that does not exist would end the program at once if Qt saw it.
TEST_F(StationProcess, IgnoresQtOptionsOnItsCommandLine) {
    start({QStringLiteral("-platform"), QStringLiteral("no-such-platform"), QStringLiteral("-qwindowtitle"),
           QStringLiteral("X"), QStringLiteral("-reverse"), QStringLiteral("-stylesheet"), QStringLiteral("foo.qss")});
    ASSERT_NO_FATAL_FAILURE(runUntilFramesThenClose());
    const QByteArray output = process.readAll();
    EXPECT_FALSE(output.contains("no-such-platform")) << output.toStdString();
    EXPECT_FALSE(output.contains("foo.qss")) << output.toStdString();
}

// The priority request reaches every thread of the running program, the toolkit's and
// the media framework's included, whichever started before the window asked.
TEST_F(StationProcess, EveryThreadRunsAtTheHighestOrdinaryPriority) {
    if (!testsupport::raisingPriorityPermitted())
        GTEST_SKIP() << "raising a thread's priority is not permitted here (no CAP_SYS_NICE privilege)";
    start();
    ASSERT_TRUE(waitForStoredFrames()) << process.readAll().toStdString();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(process.processId()));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(ids.isEmpty());
    for (const QString& id : ids) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
        // A thread that ended since the listing has nothing to show.
        if (const std::optional<int> nice = testsupport::niceOf(static_cast<pid_t>(id.toInt()))) {
            EXPECT_EQ(*nice, -20) << "thread " << id.toStdString() << " " << name.toStdString();
        }
    }
    ASSERT_NO_FATAL_FAILURE(runUntilFramesThenClose());
}

TEST_F(StationProcess, NextStartReadsBackTheFileItWrote) {
    LEAVE_TEST_IF_STATION_PORT_HELD(!portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " is in use on this machine; the station listens there at start-up");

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
