/*
 * Runs the current gtest test again in a child of this test binary, started under unshare with a
 * private mount namespace, and lets that child mount a size-limited tmpfs that no other process
 * sees. An environment mark tells the child that it is the child, so it runs the test body while
 * the parent only waits and judges. Tmpfs mounts in its constructor and detaches lazily in its
 * destructor.
 */
#include "tests/support/private_mounts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace testsupport {

namespace {

constexpr char kChildMark[] = "LUMBRANO_TEST_PRIVATE_MOUNTS";

}  // namespace

RunPlace rerunWithPrivateMounts() {
    // The child finds the mark it inherited and returns at once, so its caller goes on into the
    // test body.
    if (qEnvironmentVariableIsSet(kChildMark)) return RunPlace::Child;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // "Suite.Name" as the gtest filter makes the child run this one test only.
    const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    // A generous bound: the child runs one test, however slow the machine.
    const bool finished = child.waitForFinished(10 * 60 * 1000);
    // Output is read before any kill, so a test that hung still shows what it printed.
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Kill and reap the child, so that no child outlives the test.
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    // A zero exit alone would also pass when the filter ran nothing, so the summary line of one
    // passing test is required as well.
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    EXPECT_TRUE(passed) << "the test in a private mount namespace:\n" << output.toStdString();
    return RunPlace::Parent;
}

Tmpfs::Tmpfs(const QString& folder, std::size_t bytes) : folder_(folder) {
    // For example, 65536 bytes gives the option text "size=65536".
    const QByteArray options = "size=" + QByteArray::number(static_cast<qulonglong>(bytes));
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    // errno is read straight after the failing mount, before another call can change it.
    if (!mounted_) error_ = QString::fromLocal8Bit(std::strerror(errno));
}

Tmpfs::~Tmpfs() {
    // Lazily: a process whose working directory lies inside still lets go.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

}  // namespace testsupport
