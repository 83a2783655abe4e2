// Replacing a file through a temporary file: permissions and links survive.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/storage/replace_file.h"
#include "tests/storage/station_settings_fixture.h"

namespace storage {
namespace {

mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode;
}

TEST(ReplaceFile, KeepsPermissionBitsOfTheOldFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.ini");
    testing::writeFile(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(replaceFileContents(path, "new"));
    EXPECT_EQ(testing::readFile(path), "new");
    EXPECT_EQ(modeOf(path) & 07777, 0640u);
    EXPECT_EQ(testing::strayEntries(folder.path(), {"a.ini"}), QStringList());
}

TEST(ReplaceFile, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("real"));
    const QString target = folder.filePath("real/a.ini");
    const QString link = folder.filePath("a.ini");
    testing::writeFile(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(replaceFileContents(link, "new"));
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(testing::readFile(target), "new");
    EXPECT_EQ(testing::strayEntries(folder.filePath("real"), {"a.ini"}), QStringList());
}

}  // namespace
}  // namespace storage
