/*
 * Gives a test a small tmpfs by running it again in a child: unshare opens a private mount
 * namespace, a shell mounts the tmpfs on a temporary folder and then execs this binary filtered to
 * the current test. The folder's path travels in an environment variable, and finding that
 * variable is how the child knows that it is the child.
 */
#include "tests/support/small_disk.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {
namespace {
constexpr const char* kDiskVariable = "LUMBRANO_TEST_SMALL_DISK";
}

QString smallDiskOrRerun(qint64 bytes) {
    // In the child this hands back the folder that the shell mounted.
    if (qEnvironmentVariableIsSet(kDiskVariable)) return qEnvironmentVariable(kDiskVariable);

    // Lives until the child has ended, so the folder exists while the child mounts on it.
    QTemporaryDir mountPoint;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                       QString::fromUtf8(test->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kDiskVariable), mountPoint.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The mount lives and dies with the child's namespace.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=%1 lumbrano-test \"$0\" && exec \"$1\" --gtest_filter=\"$2\"")
                     .arg(bytes),
                 mountPoint.path(), QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), filter});
    // 300000 ms, five minutes.
    const bool ended = child.waitForFinished(300000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(ended) << "the re-run on a small disk did not end";
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the re-run on a small disk failed (unshare and mount need root):\n"
        << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the re-run ran no test:\n" << output.toStdString();
    // Empty tells the caller that it is the parent and that the child has already run the checks.
    return {};
}

}  // namespace testsupport
