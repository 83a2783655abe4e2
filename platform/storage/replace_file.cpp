#include "platform/storage/replace_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/unique_fd.h"
#include "platform/core/write_all.h"

namespace storage {

namespace {

// Closes the descriptor and, unless released, removes the file it was made for.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        fd_.reset();
        if (!path_.isEmpty()) ::unlink(path_.constData());
    }

    // Makes a new file "<target>.<pid>.<n>.tmp" beside the target, with `mode` less the umask.
    bool create(const QByteArray& target, mode_t mode = 0666) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray candidate = target + '.' + QByteArray::number(::getpid()) + '.'
                                   + QByteArray::number(counter.fetch_add(1)) + ".tmp";
            core::UniqueFd fd(::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd.valid()) {
                fd_ = std::move(fd);
                path_ = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    int fd() const { return fd_.get(); }
    bool close() { return fd_.close(); }

    // The file now belongs to whoever renamed it: keep it.
    void release() { path_.clear(); }
    const QByteArray& path() const { return path_; }

private:
    core::UniqueFd fd_;
    QByteArray path_;
};

bool writeAllAt(const FileCalls& calls, int fd, const char* data, qsizetype size, off_t offset) {
    return core::writeAllAt(fd, data, static_cast<std::size_t>(size), offset, calls.writeAt);
}

bool writeAll(const FileCalls& calls, int fd, const QByteArray& bytes) {
    return writeAllAt(calls, fd, bytes.constData(), bytes.size(), 0);
}

int syncFolder(const QByteArray& folder, const FileCalls& calls) {
    const core::UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && calls.sync(fd.get()) == 0 ? 0 : errno;
}

// Writes the file where it is, keeping its inode and so its owner. Room for a longer
// text is taken first, by writing the part that goes past the old end: where the disk
// is full that part is cut off again and the old bytes are left as they were. Only
// then is the old text overwritten, which takes no new room on a file system that
// writes in place; one that copies on write may still refuse it, and the new end is
// then cut off too, so that no old text is followed by the end of the new one. A
// shorter text is cut to its length last.
int rewriteInPlace(const QByteArray& target, const QByteArray& bytes, const FileCalls& calls) {
    core::UniqueFd fd(::open(target.constData(), O_WRONLY | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) return errno;
    const off_t oldSize = status.st_size;
    const bool longer = bytes.size() > oldSize;
    if ((longer && !writeAllAt(calls, fd.get(), bytes.constData() + oldSize, bytes.size() - oldSize, oldSize)) ||
        !writeAllAt(calls, fd.get(), bytes.constData(), std::min<qsizetype>(bytes.size(), oldSize), 0)) {
        const int error = errno;
        if (longer) (void)::ftruncate(fd.get(), oldSize);
        return error;
    }
    if (bytes.size() < oldSize && ::ftruncate(fd.get(), bytes.size()) != 0) return errno;
    if (calls.sync(fd.get()) != 0) return errno;
    return fd.close() ? 0 : errno;
}

// What replacing does where the new file may not take the old one's owner or group.
enum class ForeignOwner {
    RewriteInPlace,  // rewrite the old file where it is: renaming would hand it to this user
    KeepWriter,      // the new file stays the writer's, which loses nothing that was written
};

// Replaces `target` by a new file holding `bytes`, written beside it and renamed over it.
// When `old` describes the regular file replaced, the new one takes its owner, group and
// permission bits; otherwise it gets `newFileMode` less the umask. With `sync`, the bytes
// and then the folder are synced to the disk. Returns 0, or the errno of the step that
// failed after removing the temporary file.
int replaceByRename(const QByteArray& target, const QByteArray& bytes, mode_t newFileMode, const struct stat* old,
                    const FileCalls& calls, ForeignOwner foreignOwner, bool sync) {
    TemporaryFile temporary;
    if (!temporary.create(target, newFileMode)) return errno;
    if (old) {
        struct stat made {};
        if (::fstat(temporary.fd(), &made) != 0) return errno;
        // The owner goes before the mode: a change of owner may clear set-id bits.
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            calls.changeOwner(temporary.fd(), old->st_uid, old->st_gid) != 0 &&
            foreignOwner == ForeignOwner::RewriteInPlace) {
            temporary.close();
            return rewriteInPlace(target, bytes, calls);
        }
        if (::fchmod(temporary.fd(), old->st_mode & 07777) != 0) return errno;
    }
    if (!writeAll(calls, temporary.fd(), bytes)) return errno;
    if (sync && calls.sync(temporary.fd()) != 0) return errno;
    if (!temporary.close()) return errno;
    if (::rename(temporary.path().constData(), target.constData()) != 0) return errno;
    temporary.release();
    // Only now does the folder name the new file on the disk.
    return sync ? syncFolder(target.left(target.lastIndexOf('/') + 1), calls) : 0;  // the path is absolute
}

}  // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes) {
    return replaceFileContents(path, bytes, FileCalls{});
}

bool replaceFileContents(const QString& path, const QByteArray& bytes, const FileCalls& calls) {
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) info = QFileInfo(target);
    }
    if (!QDir().mkpath(info.absolutePath())) return false;

    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat old {};
    const bool replacesFile = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    return replaceByRename(target, bytes, 0666, replacesFile ? &old : nullptr, calls, ForeignOwner::RewriteInPlace,
                           true) == 0;
}

int replaceFileEntry(const QString& path, const QByteArray& bytes, mode_t newFileMode) {
    core::UniqueFd replaced;
    return replaceFileEntry(path, bytes, newFileMode, replaced);
}

int replaceFileEntry(const QString& path, const QByteArray& bytes, mode_t newFileMode, core::UniqueFd& replaced) {
    replaced.reset();
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool replacesFile = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacesFile && (old.st_mode & 0222) == 0) return EACCES;
    // Held across the rename, the old file is only unlinked there, not freed.
    core::UniqueFd held(replacesFile ? ::open(target.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1);
    // Written whole and closed is enough here: a file system that cannot hold the bytes
    // refuses them at write or close, and the rename then never happens. Unlike the
    // settings, photographs are written twelve at a time on the main thread while the
    // camera runs, so no sync: it would hold the live picture for milliseconds per file.
    // Replacing a file by rename is what journalling file systems keep whole on their own.
    const int error = replaceByRename(target, bytes, newFileMode, replacesFile ? &old : nullptr, FileCalls{},
                                      ForeignOwner::KeepWriter, false);
    if (error == 0) replaced = std::move(held);
    return error;
}

}  // namespace storage
