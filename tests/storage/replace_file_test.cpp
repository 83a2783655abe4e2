// Replacing a file through a temporary file: permissions, owner, group and links survive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/storage/replace_file.h"
#include "tests/storage/station_settings_fixture.h"
#include "tests/support/private_mounts.h"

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

struct stat statusOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

int refuseOwnerChange(int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
}

// The old file's owner and group survive: given to the new file where the system
// allows it, otherwise by writing the old file in place (same inode).
TEST(ReplaceFile, KeepsOwnerAndGroupOfTheOldFile) {
    constexpr uid_t kOtherUser = 12345;
    constexpr gid_t kOtherGroup = 23456;
    struct Row {
        const char* name;
        bool otherOwner;        // the old file belongs to another user and group
        bool ownerChangeAllowed;
        bool sameInode;         // rewritten in place rather than renamed over
    };
    const Row rows[] = {
        {"another owner, change allowed", true, true, false},
        {"another owner, change refused", true, false, true},
        {"own file, nothing to change", false, false, false},
    };
    QStringList notPermitted;  // rows that need the privilege to give files away
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("a.ini");
        testing::writeFile(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        if (row.otherOwner && ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup) != 0) {
            notPermitted.append(row.name);
            continue;
        }
        const struct stat before = statusOf(path);

        ASSERT_TRUE(row.ownerChangeAllowed ? replaceFileContents(path, "new")
                                           : replaceFileContents(path, "new", {.changeOwner = &refuseOwnerChange}));

        EXPECT_EQ(testing::readFile(path), "new");
        const struct stat after = statusOf(path);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_ino == before.st_ino, row.sameInode);
        EXPECT_EQ(testing::strayEntries(folder.path(), {"a.ini"}), QStringList());
    }
    if (!notPermitted.isEmpty())
        GTEST_SKIP() << "giving a file to another user is not permitted here (not privileged): "
                     << notPermitted.join("; ").toStdString();
}

// Syncs that fail for one kind of file: the settings file, or the folder naming it.
int failSyncOf(int fd, bool folder) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) == folder) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
int failFileSync(int fd) { return failSyncOf(fd, false); }
int failFolderSync(int fd) { return failSyncOf(fd, true); }

// The new file is on the disk only once its bytes and then the folder's new entry
// are: either sync failing fails the replacement.
TEST(ReplaceFile, AFailedSyncIsReported) {
    struct Row {
        const char* name;
        int (*sync)(int fd);
    };
    for (const Row& row : {Row{"the new bytes", &failFileSync}, Row{"the folder", &failFolderSync}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("a.ini");
        testing::writeFile(path, "old");
        EXPECT_FALSE(replaceFileContents(path, "new", {.sync = row.sync}));
        EXPECT_EQ(testing::strayEntries(folder.path(), {"a.ini"}), QStringList());
    }
}

// Bytes that show where each one belongs: a part written at the wrong place shows.
QByteArray textOf(int size, char first) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(first + i % 26);
    return bytes;
}

// Writes a file of its own into `folder` until the file system holding it has no room.
bool fillDisk(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + "/filler");
    const core::UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const QByteArray block(4096, 'f');
    while (fd.valid() && ::write(fd.get(), block.constData(), block.size()) > 0) {
    }
    return errno == ENOSPC;
}

// Where the old file's owner cannot be kept it is rewritten in place. On a full disk a
// longer text finds no room, and the old one must survive that whole; a shorter text
// needs no room.
TEST(ReplaceFileInPlace, AFullDiskLeavesTheOldBytes) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system is not permitted here (not privileged)";
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    struct Row {
        const char* name;
        int oldSize, newSize;
        bool diskFull;
        bool written;
    };
    const Row rows[] = {
        {"longer text, disk full", 3000, 20000, true, false},
        {"shorter text, disk full", 20000, 3000, true, true},
        {"longer text, room left", 3000, 20000, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testsupport::SmallDisk disk(64 * 1024);
        ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
        const QString path = disk.path() + "/Pelvadra.ini";
        const QByteArray oldText = textOf(row.oldSize, 'a');
        const QByteArray newText = textOf(row.newSize, 'A');
        testing::writeFile(path, oldText);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 12345, 23456), 0);
        const ino_t inode = statusOf(path).st_ino;
        if (row.diskFull) {
            ASSERT_TRUE(fillDisk(disk.path()));
        }

        EXPECT_EQ(replaceFileContents(path, newText, {.changeOwner = &refuseOwnerChange}), row.written);
        const QByteArray found = testing::readFile(path);
        EXPECT_TRUE(found == (row.written ? newText : oldText))
            << "the file holds " << found.size() << " bytes beginning \"" << found.left(8).toStdString()
            << "\", not the " << (row.written ? "new" : "old") << " text";
        EXPECT_EQ(statusOf(path).st_ino, inode) << "rewritten in place";
        EXPECT_EQ(testing::strayEntries(disk.path(), {"Pelvadra.ini", "filler"}), QStringList());
    }
}

// Writes that stop where the disk runs out of room: the first `writeRoom` bytes are
// written, past them ENOSPC. A file system that copies on write needs new room even
// to overwrite bytes a file already holds.
qsizetype writeRoom = 0;
ssize_t writeWithinRoom(int fd, const void* data, size_t size, off_t offset) {
    const auto allowed = std::min<qsizetype>(qsizetype(size), writeRoom);
    if (allowed == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::pwrite(fd, data, size_t(allowed), offset);
    if (written > 0) writeRoom -= written;
    return written;
}

// A longer text's end is written past the old one first; where overwriting the old
// bytes then runs out of room, that end is cut off again: never the old text followed
// by the end of the new one.
TEST(ReplaceFileInPlace, AnOverwriteRunningOutOfRoomLeavesNoNewEndBehind) {
    struct Row {
        const char* name;
        int oldSize, newSize;
        qsizetype room;   // bytes the disk takes
        int overwritten;  // of the old text, by the new one's start
        bool written;
    };
    const Row rows[] = {
        {"longer text, room for its end only", 3000, 20000, 17000, 0, false},
        {"longer text, overwrite cut short", 3000, 20000, 18000, 1000, false},
        {"shorter text, no room", 20000, 3000, 0, 0, false},
        {"longer text, room for all", 3000, 20000, 20000, 3000, true},
    };
    QStringList notPermitted;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("Pelvadra.ini");
        const QByteArray oldText = textOf(row.oldSize, 'a');
        const QByteArray newText = textOf(row.newSize, 'A');
        testing::writeFile(path, oldText);
        if (::chown(QFile::encodeName(path).constData(), 12345, 23456) != 0) {
            notPermitted.append(row.name);
            continue;
        }
        writeRoom = row.room;

        EXPECT_EQ(replaceFileContents(path, newText, {.changeOwner = &refuseOwnerChange, .writeAt = &writeWithinRoom}),
                  row.written);
        const QByteArray expected = row.written ? newText : newText.left(row.overwritten) + oldText.mid(row.overwritten);
        const QByteArray found = testing::readFile(path);
        EXPECT_TRUE(found == expected) << "the file holds " << found.size() << " bytes, not " << expected.size();
        EXPECT_EQ(testing::strayEntries(folder.path(), {"Pelvadra.ini"}), QStringList());
    }
    if (!notPermitted.isEmpty())
        GTEST_SKIP() << "giving a file to another user is not permitted here (not privileged): "
                     << notPermitted.join("; ").toStdString();
}

// A caller writing files in a row gets the replaced file held, so that freeing it
// falls to whoever lets go of it; nothing is held where no regular file was replaced.
TEST(ReplaceFileEntry, HandsTheReplacedFileToTheCallerOnlyWhenOneWasReplaced) {
    QTemporaryDir folder;
    const QString path = folder.filePath("ev1.jpg");
    core::UniqueFd replaced(::open("/", O_PATH | O_CLOEXEC));  // something held before: dropped

    ASSERT_EQ(replaceFileEntry(path, "first", 0644, replaced), 0);
    EXPECT_FALSE(replaced.valid()) << "a new file replaces nothing";

    const ino_t firstInode = statusOf(path).st_ino;
    ASSERT_EQ(replaceFileEntry(path, "second", 0644, replaced), 0);
    EXPECT_EQ(testing::readFile(path), "second");
    ASSERT_TRUE(replaced.valid());
    struct stat held {};
    ASSERT_EQ(::fstat(replaced.get(), &held), 0);
    EXPECT_EQ(held.st_ino, firstInode) << "the file replaced";
    EXPECT_EQ(held.st_nlink, 0u) << "no longer in the folder, kept only by the holder";

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_EQ(replaceFileEntry(path, "third", 0644, replaced), EACCES);
    EXPECT_FALSE(replaced.valid()) << "a failed replacement holds nothing";
    EXPECT_EQ(testing::readFile(path), "second");

    const QString link = folder.filePath("ev2.jpg");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_EQ(replaceFileEntry(link, "fourth", 0644, replaced), 0);
    EXPECT_FALSE(replaced.valid()) << "a replaced link is not a file to free";
    EXPECT_EQ(testing::strayEntries(folder.path(), {"ev1.jpg", "ev2.jpg"}), QStringList());
}

}  // namespace
}  // namespace storage
