#pragma once
// The real program as a separate process: a copy of the built executable in a folder
// of its own under a temporary directory (so the settings file beside it is the test's
// own), started headless from a "work" folder beside it. Test thread only; every wait
// pumps the event loop.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

#include "tests/support/pump.h"
#include "tests/support/tcp_peer.h"

namespace testsupport {

class StationProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        exe = dir.filePath(QStringLiteral("bin/lumbrano"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(qgetenv("LUMBRANO_BINARY")), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("work")));
    }

    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Starts as start() does, under a limit of `limit` open files, soft and hard alike
    // (as `ulimit -n` sets them).
    void startUnderFileLimit(rlim_t limit) {
        process.setChildProcessModifier([limit] {
            const rlimit lowered{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &lowered);
        });
        start();
    }

    // Starts the copy headless in the work folder, its output merged into one channel,
    // with `arguments` on its command line.
    void start(const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(exe, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The settings file beside the executable.
    QString settingsPath() const { return dir.filePath(QStringLiteral("bin/Pelvadra.ini")); }

    QByteArray settingsFile() const {
        QFile ini(settingsPath());
        if (!ini.open(QIODevice::ReadOnly)) return "<missing>";
        return ini.readAll();
    }

    bool writeSettingsFile(const QByteArray& text) const {
        QFile ini(settingsPath());
        return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
    }

    // The "Eventos" folder the frame ring creates in the working folder once frames are
    // stored (the window is shown and the loop runs).
    QString eventsFolder() const { return work + QStringLiteral("/Eventos"); }

    bool waitForStoredFrames() {
        return pumpUntil([&] { return QDir(eventsFolder()).exists(); }, std::chrono::seconds(30));
    }

    // Connects to the program's listener on `port`, retrying until a connection is made
    // or the program has ended; `peer` holds the last try.
    bool waitForListener(std::uint16_t port, std::unique_ptr<TcpPeer>& peer) {
        return pumpUntil(
            [&] {
                peer = std::make_unique<TcpPeer>(port);
                return peer->connected() || process.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30));
    }

    QTemporaryDir dir;
    QString exe;
    QString work;
    QProcess process;
};

}  // namespace testsupport
