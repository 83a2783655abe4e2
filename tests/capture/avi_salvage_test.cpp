// Finishing a cut AVI file in place: the frames written whole stay and get an index;
// a file holding more than a cut after its frames, or too large for the header's
// sizes, is left alone, and so is one whose repair fails at any step.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <unistd.h>
#include <vector>

#include "platform/capture/recorder/avi_salvage.h"
#include "platform/core/unique_fd.h"
#include "tests/support/avi_reader.h"

namespace {

using capture::recorder::AviFileAccess;
using capture::recorder::DescriptorAccess;
using capture::recorder::finishCutAvi;

QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

quint32 le32At(const QByteArray& bytes, qsizetype offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); }

QByteArray chunk(const char* id, const QByteArray& data) {
    QByteArray bytes = QByteArray(id, 4) + le32(quint32(data.size())) + data;
    if (data.size() % 2) bytes += '\0';
    return bytes;
}

QByteArray list(const char* type, const QByteArray& content) { return chunk("LIST", QByteArray(type, 4) + content); }

// The start of a file as the muxer leaves it while writing: the header list with zero
// totals, and sizes that end the file and the movie list at the list's type. Offsets
// of the avih flags and total: 44 and 48. Its stream, a small uncompressed picture at 25 frames a
// second, is enough for avidemux to play the frames.
QByteArray aviHead() {
    QByteArray avih(56, '\0');
    avih.replace(0, 4, le32(40000));  // microseconds a frame
    avih.replace(24, 4, le32(1));     // streams
    avih.replace(32, 8, le32(4) + le32(2));
    QByteArray strh = QByteArray("vids") + QByteArray(52, '\0');
    strh.replace(20, 8, le32(1) + le32(25));  // scale and rate
    QByteArray strf(40, '\0');              // BITMAPINFOHEADER: 4 x 2, 24 bits, uncompressed
    strf.replace(0, 12, le32(40) + le32(4) + le32(2));
    strf.replace(12, 4, QByteArray("\x01\x00\x18\x00", 4));
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    const QByteArray movi = QByteArray("LIST") + le32(4) + QByteArray("movi");
    return QByteArray("RIFF") + le32(quint32(4 + hdrl.size() + movi.size())) + QByteArray("AVI ") + hdrl + movi;
}

QByteArray frame(char fill, int size) { return chunk("00dc", QByteArray(size, fill)); }

struct Written {
    QTemporaryDir dir;
    QString path;
    explicit Written(const QByteArray& bytes) : path(dir.filePath(QStringLiteral("cut.avi"))) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    QByteArray read() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST(AviSalvage, WholeFramesStayTheCutOneGoesAndTheIndexAndTotalsAreWritten) {
    const QByteArray head = aviHead();
    const QByteArray whole = frame('a', 100) + frame('b', 51);  // the odd one is padded
    const QByteArray cut = frame('c', 400).left(200);
    Written file(head + whole + cut);

    ASSERT_EQ(finishCutAvi(file.path).frames, 2);
    const QByteArray out = file.read();
    ASSERT_EQ(out.size(), head.size() + whole.size() + 8 + 2 * 16);
    EXPECT_EQ(out.mid(head.size(), whole.size()), whole) << "the frames stay as written";
    EXPECT_EQ(le32At(out, head.size() - 8), quint32(whole.size() + 4)) << "the movie list's size";
    const qsizetype index = head.size() + whole.size();
    EXPECT_EQ(out.mid(index, 4), QByteArray("idx1"));
    EXPECT_EQ(le32At(out, index + 4), 32u);
    EXPECT_EQ(out.mid(index + 8, 4), QByteArray("00dc"));
    EXPECT_EQ(le32At(out, index + 8 + 12), 100u) << "first frame's size";
    EXPECT_EQ(le32At(out, index + 24 + 12), 51u) << "second frame's size";
    EXPECT_EQ(le32At(out, 4), quint32(out.size() - 8)) << "RIFF size";
    EXPECT_EQ(le32At(out, 48), 2u) << "total frames in the main header";
    EXPECT_EQ(le32At(out, 44) & 0x10, 0x10u) << "the main header says the file has an index";
}

// Past 1 GiB the muxer writes index chunks and a further RIFF part after the first
// frames; a repair that cut at the first non-frame chunk would throw all that away.
TEST(AviSalvage, AFileWithMoreThanACutAfterItsFramesIsLeftAsItIs) {
    const QByteArray bytes = aviHead() + frame('a', 100) + frame('b', 100) + chunk("ix00", QByteArray(24, 'i')) +
                             chunk("idx1", QByteArray(32, 'x')) + QByteArray("RIFF") + le32(300) + QByteArray("AVIX") +
                             list("movi", frame('c', 100) + frame('d', 100)) + frame('e', 100).left(50);
    Written file(bytes);

    const auto result = finishCutAvi(file.path);
    EXPECT_EQ(result.frames, -1);
    EXPECT_FALSE(result.problem.isEmpty()) << "the recorder's report says the file could not be finished";
    EXPECT_EQ(file.read(), bytes);
}

TEST(AviSalvage, WhatIsNoAviOfTheRecordersShapeIsLeftAlone) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF\0\0\0\0WAVE", 12), aviHead().left(40)}) {
        Written file(bytes);
        const auto result = finishCutAvi(file.path);
        EXPECT_EQ(result.frames, -1) << bytes.toHex().toStdString();
        EXPECT_EQ(result.problem, QString()) << "nothing of the recorder's to report on";
        EXPECT_EQ(file.read(), bytes);
    }
}

// A file that cannot be opened was not repaired, and the recorder's report says why.
TEST(AviSalvage, AFileThatCannotBeOpenedIsReported) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cut.avi"));  // a folder where the file should be
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = dir.filePath(QStringLiteral("gone.avi"));
    for (const auto& [path, error] : {std::pair{folder, EISDIR}, std::pair{missing, ENOENT}}) {
        SCOPED_TRACE(path.toStdString());
        const auto result = finishCutAvi(path);
        EXPECT_EQ(result.frames, -1);
        const QString reason = QString::fromStdString(std::generic_category().message(error));
        EXPECT_TRUE(result.problem.contains(QStringLiteral("could not be opened")) && result.problem.contains(reason))
            << "\"" << result.problem.toStdString() << "\"";
    }
}

// The file's real steps but one, which fails with `error`: a write after writing the
// first half of its bytes, a cut before it starts. Where the failure lasts (a disk that
// stays full), every later write fails the same way.
class FailingAccess final : public AviFileAccess {
public:
    enum class Step { Write, Truncate };
    FailingAccess(int fd, Step step, int call, int error, bool lasting)
        : real_(fd), step_(step), call_(call), error_(error), lasting_(lasting) {}

    std::uint64_t size() override { return real_.size(); }
    bool read(std::uint64_t offset, void* data, std::size_t size) override { return real_.read(offset, data, size); }
    bool write(std::uint64_t offset, const void* data, std::size_t size) override {
        if (step_ != Step::Write || !fails()) return real_.write(offset, data, size);
        real_.write(offset, data, size / 2);
        errno = error_;
        return false;
    }
    bool truncate(std::uint64_t length) override {
        if (step_ != Step::Truncate || !fails()) return real_.truncate(length);
        errno = error_;
        return false;
    }

private:
    bool fails() {
        ++calls_;
        return calls_ == call_ || (lasting_ && calls_ > call_);
    }

    DescriptorAccess real_;
    const Step step_;
    const int call_;
    const int error_;
    const bool lasting_;
    int calls_ = 0;
};

// What `bytes` become when no step fails.
QByteArray finished(const QByteArray& bytes) {
    Written file(bytes);
    finishCutAvi(file.path);
    return file.read();
}

// Plays through avidemux to its end, all `frames` of it, and says nothing it does not
// hold: its index lists those frames, its totals are theirs or still zero.
void expectPlays(const QString& path, int frames) {
    const testsupport::AviInfo avi = testsupport::readAvi(path);
    EXPECT_EQ(avi.dataChunks, frames);
    EXPECT_EQ(avi.indexEntries, std::optional<int>(frames)) << "the index";
    EXPECT_TRUE(avi.totalFrames == 0 || avi.totalFrames == quint32(frames)) << avi.totalFrames << " total frames";
    EXPECT_TRUE(avi.length == 0 || avi.length == quint32(frames)) << "a stream length of " << avi.length;
    const testsupport::DecodedVideo decoded = testsupport::decodeAvi(path, false);
    EXPECT_TRUE(decoded.reachedEnd) << "avidemux played it to its end";
    EXPECT_EQ(decoded.pts.size(), std::size_t(frames)) << "frames avidemux played";
}

// Whatever step fails, the file is either as it was or finished; only a full disk
// gives up frames, to make room for the index. The index goes over the cut frame and,
// where that is too short, past the end of the file; the header's fields follow it one
// by one, and the rest of the cut frame is cut off last. Where putting a field back
// fails as well, the file plays all the same.
TEST(AviSalvage, EveryFailingStepLeavesTheFileAsItWasOrFinished) {
    using Step = FailingAccess::Step;
    const QByteArray whole = aviHead() + frame('a', 100) + frame('b', 51);
    const QByteArray shortCut = whole + frame('c', 400).left(6);  // the index reaches past the end
    const QByteArray longCut = whole + frame('c', 400).left(200);
    const QByteArray longFinished = finished(longCut);
    ASSERT_LT(longFinished.size(), longCut.size());
    struct Row {
        std::string name;
        QByteArray bytes;
        Step step;
        int call;
        int error;
        bool lasting;
        int frames;
        QByteArray expected;  // empty: not known to the byte
        int plays;            // the frames it must play, or -1 where it is left as it was
    };
    std::vector<Row> rows = {
        {"index past the end, disk full: a frame given up", shortCut, Step::Write, 1, ENOSPC, false, 1,
         finished(aviHead() + frame('a', 100) + frame('b', 51).left(30)), 1},
        {"index past the end, I/O error", shortCut, Step::Write, 1, EIO, false, -1, shortCut, -1},
        {"index over the cut frame, after the part past the end", shortCut, Step::Write, 2, ENOSPC, false, -1,
         shortCut, -1},
        {"index over the cut frame", longCut, Step::Write, 1, ENOSPC, false, -1, longCut, -1},
        // Finished all the same: players read no further than the RIFF size says.
        {"cutting off the rest of the cut frame", longCut, Step::Truncate, 1, EIO, false, 2,
         longFinished + longCut.mid(longFinished.size()), 2},
    };
    // The header's fields in the order they are written, after the index's writes.
    const char* const fields[] = {"movie list size", "RIFF size", "total frames", "stream length", "has-index flag"};
    struct Cut {
        const char* name;
        QByteArray bytes;
        int indexWrites;
    };
    for (const Cut& cut : {Cut{"index past the end", shortCut, 2}, Cut{"index over the cut frame", longCut, 1}}) {
        for (std::size_t field = 0; field < std::size(fields); ++field) {
            const std::string name = std::string(fields[field]) + ", " + cut.name;
            const int call = cut.indexWrites + 1 + int(field);
            rows.push_back({name + ", once", cut.bytes, Step::Write, call, ENOSPC, false, -1, cut.bytes, -1});
            rows.push_back({name + ", for good", cut.bytes, Step::Write, call, ENOSPC, true, -1, {}, 2});
        }
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Written file(row.bytes);
        const core::UniqueFd fd(::open(QFile::encodeName(file.path).constData(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        FailingAccess access(fd.get(), row.step, row.call, row.error, row.lasting);

        const auto result = finishCutAvi(access);
        EXPECT_EQ(result.frames, row.frames);
        EXPECT_EQ(result.problem.isEmpty(), row.frames >= 0) << result.problem.toStdString();
        const QByteArray out = file.read();
        if (!row.expected.isEmpty()) {
            EXPECT_TRUE(out == row.expected) << (row.expected == row.bytes ? "not as it was" : "not finished")
                                             << ": " << out.size() << " bytes, RIFF size " << le32At(out, 4);
        }
        if (row.plays >= 0) expectPlays(file.path, row.plays);
    }
}

// A file whose size passes what the header's 32-bit fields can hold is left as it is
// rather than given sizes that wrap. Two frames of 2 GiB that were never written (a
// sparse file) make it that large.
TEST(AviSalvage, AFileTooLargeForTheHeadersSizesIsLeftAsItIs) {
    struct Row {
        const char* name;
        quint64 riffSize;  // the finished file's
        int frames;
    };
    const Row rows[] = {{"the largest size that fits", 0xFFFFFFFEu, 3}, {"two bytes more", 0x100000000u, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray head = aviHead();
        const quint32 big = 0x80000000u;
        const QByteArray tail = frame('c', 100) + frame('d', 400).left(20);
        // RIFF size = file until the index + index (8 + 3 * 16) - 8.
        const quint64 second = row.riffSize - 48 - quint64(head.size()) - 8 - big - 8 - 108;
        const QByteArray first = QByteArray("00dc") + le32(big);
        const quint64 secondAt = quint64(head.size()) + 8 + big;
        const quint64 tailAt = secondAt + 8 + second;
        QTemporaryDir dir;
        const QString path = dir.filePath("large.avi");
        {
            const core::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            const QByteArray secondHeader = QByteArray("00dc") + le32(quint32(second));
            ASSERT_EQ(::pwrite(fd.get(), (head + first).constData(), head.size() + 8, 0), head.size() + 8);
            ASSERT_EQ(::pwrite(fd.get(), secondHeader.constData(), 8, off_t(secondAt)), 8);
            ASSERT_EQ(::pwrite(fd.get(), tail.constData(), tail.size(), off_t(tailAt)), tail.size());
        }
        const quint64 size = tailAt + quint64(tail.size());
        ASSERT_EQ(QFileInfo(path).size(), qint64(size));

        const auto result = finishCutAvi(path);
        EXPECT_EQ(result.frames, row.frames);
        EXPECT_EQ(result.problem.contains("more than the sizes in its header can hold"), row.frames < 0)
            << result.problem.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray start = file.read(head.size());
        ASSERT_TRUE(file.seek(qint64(tailAt)));
        const QByteArray end = file.readAll();
        if (row.frames < 0) {
            EXPECT_EQ(file.size(), qint64(size));
            EXPECT_EQ(start, head);
            EXPECT_EQ(end, tail);
        } else {
            EXPECT_EQ(file.size(), qint64(row.riffSize + 8));
            EXPECT_EQ(le32At(start, 4), quint32(row.riffSize));
            EXPECT_EQ(le32At(start, 48), 3u) << "total frames";
            EXPECT_EQ(end.mid(108, 4), QByteArray("idx1"));
            EXPECT_EQ(le32At(end, 108 + 8 + 32 + 8), quint32(tailAt - quint64(head.size() - 4)))
                << "the last frame's offset in the movie list";
        }
    }
}

}  // namespace
