#pragma once
// Writes a whole file so that a crash, a full disk or a failed write never leaves
// it half written: the bytes go to a new file in the same folder, are flushed to
// the disk, and that file is then renamed over the old one. Any thread.

#include <QByteArray>
#include <QString>

namespace storage {

// Creates the folder when it is missing. A symbolic link is followed: its target
// is replaced, the link stays. The old file's permission bits are kept; a new
// file gets the usual ones (0666 less the umask). Returns false on any failure,
// after removing the temporary file; the old file is then as it was.
bool replaceFileContents(const QString& path, const QByteArray& bytes);

}  // namespace storage
