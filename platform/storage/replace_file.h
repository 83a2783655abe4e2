#pragma once
// Writes a whole file so that a crash, a full disk or a failed write never leaves
// it half written: the bytes go to a new file in the same folder, are flushed to
// the disk, and that file is then renamed over the old one. Any thread.

#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <unistd.h>

#include "platform/core/unique_fd.h"

namespace storage {

// Creates the folder when it is missing. A symbolic link is followed: its target
// is replaced, the link stays. The old file's permission bits, owner and group are
// kept; a new file gets the usual ones (0666 less the umask, the running user).
// Where the system does not let the new file take the old one's owner or group,
// the old file is rewritten in place instead, as a plain write would, taking the
// room for a longer text before it overwrites anything. Returns false on any
// failure, after removing the temporary file; the old file is then as it was, except
// after a failed sync of the folder (the new file stands but may not survive a crash)
// and a rewrite in place that failed part-way through overwriting the old bytes (the
// file keeps its old length, its start already new).
bool replaceFileContents(const QString& path, const QByteArray& bytes);

// The system calls replacing goes through where tests put in calls that fail.
struct FileCalls {
    int (*changeOwner)(int fd, uid_t owner, gid_t group) = &::fchown;
    int (*sync)(int fd) = &::fsync;  // the new bytes, and then the folder that names them
    ssize_t (*writeAt)(int fd, const void* data, size_t size, off_t offset) = &::pwrite;
};
bool replaceFileContents(const QString& path, const QByteArray& bytes, const FileCalls& calls);

// The same for a file whose caller must say why it failed: returns 0, or the errno
// of the step that failed, after removing the temporary file. Whatever stands at
// `path` is replaced, a symbolic link included (never written through), and the
// folder must exist. A regular file whose write bits are all clear is read-only and
// is not replaced (EACCES); an old file's permission bits, and where the process may
// give files away its owner, are kept; a new file gets `newFileMode` less the umask.
// The bytes are written and closed before the rename, but not synced to the disk.
int replaceFileEntry(const QString& path, const QByteArray& bytes, mode_t newFileMode);

// The same for a caller that writes files in a row and would rather not wait for the
// file system to free each one replaced: the rename leaves the replaced regular file
// to `replaced` (held open, without access), and its blocks are freed when the caller
// lets go of it, on whichever thread does. Until then it still takes its room on the
// disk. `replaced` is left empty when no regular file was replaced.
int replaceFileEntry(const QString& path, const QByteArray& bytes, mode_t newFileMode, core::UniqueFd& replaced);

}  // namespace storage
