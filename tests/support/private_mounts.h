#pragma once
// Tests that need a file system of their own (a small tmpfs that fills up) run their
// body again in a child process of the test binary with a mount namespace of its own,
// so what it mounts is seen by no other process and goes away with the child.
//
//     if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
//     if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
//     testsupport::Tmpfs disk(folder, 64 * 1024);
//     ... the body ...
//
// The child runs only the current test; its failures, with its output, fail the test
// in the parent. Main thread of the test.
#include <QString>
#include <QTemporaryDir>
#include <cstddef>

namespace testsupport {

enum class RunPlace { Parent, Child };

RunPlace rerunWithPrivateMounts();

// A tmpfs of `bytes` mounted on an existing folder for the object's life (only in a
// child of rerunWithPrivateMounts); mounted() says whether that worked.
class Tmpfs {
public:
    Tmpfs(const QString& folder, std::size_t bytes);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // Why mounting failed: the system's text.
    const QString& error() const { return error_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};

// A tmpfs of `bytes` on a new temporary folder, for the object's life (only in a child
// of rerunWithPrivateMounts).
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) : tmpfs_(folder_.path(), bytes) {}
    QString path() const { return folder_.path(); }
    bool mounted() const { return tmpfs_.mounted(); }
    const QString& error() const { return tmpfs_.error(); }

private:
    QTemporaryDir folder_;  // first: the file system is taken off before the folder goes
    Tmpfs tmpfs_;
};

}  // namespace testsupport
