#include "platform/storage/replace_file.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/unique_fd.h"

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

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void syncFolder(const QByteArray& folder) {
    const core::UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Truncates and writes the file where it is, keeping its inode and so its owner.
bool rewriteInPlace(const QByteArray& target, const QByteArray& bytes) {
    core::UniqueFd fd(::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) return false;
    const bool ok = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    return fd.close() && ok;
}

}  // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes) {
    return replaceFileContents(path, bytes, &::fchown);
}

bool replaceFileContents(const QString& path, const QByteArray& bytes, ChangeOwner changeOwner) {
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) info = QFileInfo(target);
    }
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) return false;

    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    TemporaryFile temporary;
    if (!temporary.create(target)) return false;

    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        struct stat made {};
        if (::fstat(temporary.fd(), &made) != 0) return false;
        // The owner goes before the mode: a change of owner may clear set-id bits.
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            changeOwner(temporary.fd(), old.st_uid, old.st_gid) != 0) {
            // Renaming would hand another user's file to this one.
            temporary.close();
            return rewriteInPlace(target, bytes);
        }
        if (::fchmod(temporary.fd(), old.st_mode & 07777) != 0) return false;
    }
    if (!writeAll(temporary.fd(), bytes)) return false;
    if (::fsync(temporary.fd()) != 0) return false;
    if (!temporary.close()) return false;
    if (::rename(temporary.path().constData(), target.constData()) != 0) return false;
    temporary.release();
    syncFolder(QFile::encodeName(folder));
    return true;
}

int replaceFileEntry(const QString& path, const QByteArray& bytes, mode_t newFileMode) {
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool replacesFile = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacesFile && (old.st_mode & 0222) == 0) return EACCES;

    TemporaryFile temporary;
    if (!temporary.create(target, newFileMode)) return errno;
    if (replacesFile) {
        // Only a privileged process may give a file away; without the privilege the
        // new file keeps the writer as owner, which loses nothing that was written.
        // The owner goes before the mode: a change of owner may clear set-id bits.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const bool ownerKept = ::fchown(temporary.fd(), old.st_uid, old.st_gid) == 0;
        }
        if (::fchmod(temporary.fd(), old.st_mode & 07777) != 0) return errno;
    }
    // Written whole and closed is enough here: a file system that cannot hold the bytes
    // refuses them at write or close, and the rename then never happens. Unlike the
    // settings, photographs are written twelve at a time on the main thread while the
    // camera runs, so no fsync: it would hold the live picture for milliseconds per file.
    // Replacing a file by rename is what journalling file systems keep whole on their own.
    if (!writeAll(temporary.fd(), bytes)) return errno;
    if (!temporary.close()) return errno;
    if (::rename(temporary.path().constData(), target.constData()) != 0) return errno;
    temporary.release();
    return 0;
}

}  // namespace storage
