#pragma once
// A small file system that fills, for tests of what a full disk does. Tests run as
// root: the test runs again in a child process under `unshare -m`, in a private mount
// namespace holding a tmpfs of the given size, so nothing is mounted for the rest of
// the machine. Main thread, inside a gtest test body.
//
//   const QString disk = testsupport::smallDiskOrRerun(512 * 1024);
//   if (disk.isEmpty()) return;  // the child ran the checks; its outcome is this test's
//   ... write into `disk` ...

#include <QString>

namespace testsupport {

// In the child: the folder of the small file system. In the test process: runs the
// child, adds a gtest failure with its output when it fails, and returns empty.
QString smallDiskOrRerun(qint64 bytes);

}  // namespace testsupport
