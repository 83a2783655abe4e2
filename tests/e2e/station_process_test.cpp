// The real program, started headless in a temporary folder with the virtual camera:
// it stays up, stores frames, ends cleanly when asked to close, and writes its
// settings file beside its executable.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/pump.h"

namespace {

class StationProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A copy of the program in its own folder, so its settings file is the test's own.
        exe = dir.filePath(QStringLiteral("bin/lumbrano"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(qgetenv("LUMBRANO_BINARY")), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("work")));
    }
    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(exe, {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QTemporaryDir dir;
    QString exe;
    QString work;
    QProcess process;
};

TEST_F(StationProcess, RunsUntilClosedAndWritesItsSettings) {
    start();
    // Frames are stored: the frame ring creates "Eventos" in the working folder.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return QDir(work + QStringLiteral("/Eventos")).exists(); },
                                       std::chrono::seconds(30)))
        << process.readAll().toStdString();
    testsupport::pumpFor(std::chrono::milliseconds(1500));
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAll().toStdString();

    process.terminate();  // closes the main window as the operator would
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    QFile ini(dir.filePath(QStringLiteral("bin/Pelvadra.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.startsWith("[FFiltro]\r\nFormVersion=0\r\nTCPServer_Active=FALSE\r\nTCPServer_DefaultPort=6000\r\n"))
        << text.toStdString();
}

}  // namespace
