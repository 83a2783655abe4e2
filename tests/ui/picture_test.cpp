/*
 * Tests the picture type and the image control that shows it. It covers integer-only proportional
 * placement, where the control draws the picture, and painting with and without transparency. It
 * also checks deep copies, lazy JPEG encoding, and an encode that will not wait for one already
 * running on another thread. Saving must replace whatever stands at the path or fail, leaving the
 * old file and the folder's entries unchanged, even on a full disk. Root-only tests mount a small
 * tmpfs in a private mount namespace. Helpers build solid or seeded-noise images and compare file
 * bytes with a picture's encoding.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/ui/image_control.h"
#include "platform/ui/picture.h"
#include "platform/ui/picture_placement.h"
#include "tests/support/jpeg_facts.h"
#include "tests/support/parked_thread.h"
#include "tests/support/private_mounts.h"

namespace {

// One flat colour encodes to a small JPEG, unlike noiseImage.
QImage solidImage(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Pixels that JPEG cannot compress much: a large file from a small picture.
QImage noiseImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    // A fixed seed makes the noise, and so each encoded size, the same on every run.
    QRandomGenerator random(15);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        // RGB888 has three bytes per pixel; only the pixel bytes of each row are filled.
        for (int x = 0; x < w * 3; ++x) row[x] = static_cast<uchar>(random.bounded(256));
    }
    return image;
}

QByteArray bytesOf(const ui::TPicture& picture) {
    // encode returns a reference to the picture's own encoded bytes, which are copied here for
    // comparison.
    const auto& data = picture.encode();
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A placeholder that equals no JPEG and none of the test's small contents, so a failed read
    // cannot pass a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::set<std::string> entriesOf(const QString& dir) {
    std::set<std::string> names;
    // Hidden is included so that a leftover dot-named temporary file would show up.
    for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names.insert(name.toStdString());
    return names;
}

struct stat statusOf(const QString& path) {
    // Zeroed first, so a failed lstat leaves mode 0; lstat reports a link itself, not its target.
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// The message of the EFCreateError that saving throws; empty when it throws none.
std::string saveError(const ui::TPicture& picture, const QString& path) {
    try {
        // Only EFCreateError is caught; any other exception escapes and fails the test.
        picture.saveToFile(path);
    } catch (const ui::EFCreateError& e) {
        return e.what();
    }
    return {};
}

std::string createError(const QString& path, const char* reason) {
    // The expected message: the full quoted path, then the system's error text, for example
    // "Permission denied".
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLatin1(reason)).toStdString();
}

// Picture size w x h, control size cw x ch, and the rectangle the picture should get.
struct PlacementCase {
    const char* name;
    int w, h, cw, ch;
    QRect expected;
};

// The picture is scaled to touch two sides, the other side truncated, then centred with the margin
// halved and truncated. For 640 x 480 in 168 x 195: height 168 x 480 / 640 = 126, top (195 - 126)
// / 2 = 34. For 3 x 2 in 10 x 10: height 20 / 3 = 6, top 2.
TEST(PicturePlacement, KeepsProportionsWithTruncationAndCentres) {
    const PlacementCase cases[] = {
        {"wide picture, wide control", 640, 480, 168, 195, QRect(0, 34, 168, 126)},
        {"wide picture limited by height", 640, 480, 400, 100, QRect(133, 0, 133, 100)},
        {"tall picture, wide control", 768, 1024, 168, 195, QRect(11, 0, 146, 195)},
        {"tall picture limited by width", 768, 1024, 100, 400, QRect(0, 133, 100, 133)},
        {"square picture", 100, 100, 168, 195, QRect(0, 13, 168, 168)},
        {"wide picture truncates the height", 3, 2, 10, 10, QRect(0, 2, 10, 6)},
        {"tall picture truncates the width", 2, 3, 10, 10, QRect(2, 0, 6, 10)},
        {"wide picture, tall control", 640, 480, 100, 400, QRect(0, 162, 100, 75)},
        {"tall picture, tall control, odd margin", 768, 1024, 300, 300, QRect(37, 0, 225, 300)},
        {"square picture, tall control", 100, 100, 100, 300, QRect(0, 100, 100, 100)},
        {"square picture, wide control", 100, 100, 554, 289, QRect(132, 0, 289, 289)},
        // Whole results stay whole: 195 x (7 / 195) is 7, and 1000 / (25 / 12) is 480,
        // where a floating-point ratio gives 6 and 479.
        {"tall picture, exact width", 7, 195, 168, 195, QRect(80, 0, 7, 195)},
        {"wide picture, exact height", 25, 12, 1000, 1000, QRect(0, 260, 1000, 480)},
        {"control without size", 640, 480, 0, 0, QRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::proportionalPlacement(c.w, c.h, c.cw, c.ch), c.expected) << c.name;
    // A picture with no width gives an empty rectangle.
    EXPECT_TRUE(ui::proportionalPlacement(0, 10, 100, 100).isEmpty());
}

TEST(ImageControl, DisplayOptionsDecideWhereThePictureGoes) {
    ui::TImage image(nullptr);
    image.resize(200, 100);
    EXPECT_TRUE(image.destinationRect().isEmpty()) << "an empty picture shows nothing";
    image.Picture() = ui::TPicture::fromImage(solidImage(50, 50, Qt::red));
    // Without options the picture keeps its size at the top left.
    EXPECT_EQ(image.destinationRect(), QRect(0, 0, 50, 50)) << "own size, top left";
    image.Center = true;
    // Centred in 200 x 100: (200 - 50) / 2 = 75 and (100 - 50) / 2 = 25.
    EXPECT_EQ(image.destinationRect(), QRect(75, 25, 50, 50));
    image.Stretch = true;
    EXPECT_EQ(image.destinationRect(), QRect(0, 0, 200, 100));
    image.Proportional = true;
    // Proportional with Stretch fits 50 x 50 into 200 x 100 as 100 x 100, at left (200 - 100) / 2
    // = 50.
    EXPECT_EQ(image.destinationRect(), QRect(50, 0, 100, 100));
}

TEST(ImageControl, PaintsOnlyThePictureWhenTransparent) {
    QWidget parent;
    parent.resize(40, 30);
    QPalette background;
    background.setColor(QPalette::Window, Qt::green);
    parent.setPalette(background);
    parent.setAutoFillBackground(true);
    ui::TImage image(&parent);
    image.setGeometry(0, 0, 40, 30);
    // Chained assignment turns all four options on.
    image.Stretch = image.Proportional = image.Center = image.Transparent = true;
    QPalette own;
    own.setColor(QPalette::Window, Qt::yellow);
    image.setPalette(own);

    // An empty picture shows nothing: the parent shows through.
    EXPECT_EQ(parent.grab().toImage().pixelColor(20, 15), QColor(Qt::green));

    image.Picture() = ui::TPicture::fromImage(solidImage(10, 10, Qt::red));
    // The picture was replaced through the reference Picture() returns; the control is told before
    // the grab.
    image.pictureChanged();
    QImage shot = parent.grab().toImage();
    // 10 x 10 fitted into 40 x 30 becomes 30 x 30 at left (40 - 30) / 2 = 5, so columns 5 to 34
    // are red and 4 and 35 are not.
    EXPECT_EQ(shot.pixelColor(20, 15), QColor(Qt::red)) << "enlarged to 30 x 30 at (5, 0)";
    EXPECT_EQ(shot.pixelColor(5, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(34, 29), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(4, 15), QColor(Qt::green)) << "beside the picture the parent shows";
    EXPECT_EQ(shot.pixelColor(35, 15), QColor(Qt::green));

    image.Transparent = false;
    shot = parent.grab().toImage();
    // Column 2 lies outside the picture, where an opaque control shows its own yellow palette.
    EXPECT_EQ(shot.pixelColor(2, 15), QColor(Qt::yellow)) << "an opaque control paints its own background";
}

TEST(Picture, AssignGivesAnIndependentCopyAndEmptySourceEmpties) {
    ui::TPicture a = ui::TPicture::fromImage(solidImage(8, 8, Qt::blue));
    ui::TPicture b;
    b.assign(a);
    a = ui::TPicture::fromImage(solidImage(4, 4, Qt::green));
    // The 8 x 8 width survives the source being replaced with a 4 x 4 picture.
    EXPECT_EQ(b.width(), 8) << "later changes of the source do not reach the copy";
    b.assign(ui::TPicture());
    EXPECT_TRUE(b.isEmpty());
}

TEST(Picture, SavesJpegOnceEncodedAndReportsFailuresByPath) {
    QTemporaryDir dir;
    const ui::TPicture picture = ui::TPicture::fromImage(solidImage(64, 32, Qt::darkCyan));
    // Making a picture does not encode it; the first save does, and the bytes stay cached even on
    // a const picture.
    EXPECT_FALSE(picture.isEncoded());
    const QString path = dir.filePath(QStringLiteral("ev1.jpg"));
    picture.saveToFile(path);
    EXPECT_TRUE(picture.isEncoded());
    const auto facts = testsupport::inspectJpeg(path);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 64);
    EXPECT_EQ(facts->height, 32);
    EXPECT_EQ(facts->components, 3);
    EXPECT_FALSE(facts->progressive);
    EXPECT_TRUE(facts->jfif);
    EXPECT_EQ(facts->firstLuminanceQuant, 3) << "quality 90";

    // An empty picture touches nothing.
    ui::TPicture().saveToFile(dir.filePath(QStringLiteral("none.jpg")));
    // No exception and no file: an empty picture is not saved at all.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.jpg"))));

    // A folder where the file should go: the error names the full path and the system's reason.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ev5.jpg")));
    try {
        picture.saveToFile(dir.filePath(QStringLiteral("ev5.jpg")));
        FAIL() << "expected EFCreateError";
    } catch (const ui::EFCreateError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Cannot create file \"%1\". Is a directory").arg(dir.filePath(QStringLiteral("ev5.jpg"))));
    }
}

// Another thread's encode under way, that thread kept off its core (held here): an
// encode on this thread makes its own copy rather than wait, and whichever finishes
// first is what every caller gets.
TEST(Picture, EncodeNeverWaitsForAnotherUnderWayAndTheFirstFinishedIsKept) {
    // Up to 20 tries, because the other thread may finish encoding before it can be held.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ui::TPicture picture = ui::TPicture::fromImage(noiseImage(2000, 1500));
        std::atomic<const std::vector<std::uint8_t>*> fromOther{nullptr};
        // The other thread records the address of the byte vector its encode returned.
        std::jthread other([&] { fromOther = &picture.encode(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every millisecond until the other encode has started or finished, giving up after
        // 30 seconds.
        while (!picture.encodingSince() && !picture.isEncoded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        testsupport::ParkedThread held(other.native_handle());
        ASSERT_TRUE(held.holding());
        if (picture.isEncoded()) continue;  // it finished before it was held: again
        EXPECT_TRUE(picture.encodingSince()) << "the other thread's encode is under way";
        // While another encode is under way, encodeUnlessUnderWay does not encode and returns
        // false.
        EXPECT_FALSE(picture.encodeUnlessUnderWay());
        const testsupport::LetGoLate letGo(held);
        const std::vector<std::uint8_t>& here = picture.encode();
        // fired() is expected false: the encode here returned without the held thread being let go
        // of.
        EXPECT_FALSE(letGo.fired()) << "the encode waited for the held thread";
        EXPECT_TRUE(picture.isEncoded());
        EXPECT_FALSE(picture.encodingSince());
        held.release();
        other.join();
        // The held encode, once released, returns the vector already kept, not its own result.
        EXPECT_EQ(fromOther.load(), &here) << "the later encode gives the one kept";
        // Encoding is repeatable: a fresh picture from the same image gives equal bytes.
        EXPECT_EQ(here, ui::TPicture::fromImage(picture.image()).encode());
        EXPECT_FALSE(picture.encodeUnlessUnderWay()) << "encoded already";
        return;
    }
    // Reached only when every try finished before the other thread was held.
    FAIL() << "the other thread was never held in the middle of an encode";
}

TEST(Picture, SaveReplacesWhateverStandsAtThePathOrFailsLeavingItAsItWas) {
    const ui::TPicture picture = ui::TPicture::fromImage(solidImage(32, 16, Qt::darkRed));
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& file)> prepare;
        const char* error;  // nullptr: the save succeeds
        std::function<void(const QString& dir, const QString& file)> check;
    };
    // Each case prepares the path, expects success or a system error text, then checks what must
    // hold afterwards.
    const Case cases[] = {
        {"no file yet", [](const QString&, const QString&) {}, nullptr,
         [](const QString&, const QString& file) { EXPECT_EQ(statusOf(file).st_mode & 0022, 0u); }},
        {"an older file keeps its permission bits",
         [](const QString&, const QString& file) {
             // 0604 is an unusual mode, so keeping it shows the old file's bits were carried over.
             writeFile(file, "old");
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0604), 0);
         },
         nullptr, [](const QString&, const QString& file) { EXPECT_EQ(statusOf(file).st_mode & 07777, 0604u); }},
        {"a link is replaced, its target untouched",
         [](const QString& dir, const QString& file) {
             // The link's target lies beside it and must still read "target" after the save.
             writeFile(dir + QStringLiteral("/elsewhere"), "target");
             ASSERT_TRUE(QFile::link(dir + QStringLiteral("/elsewhere"), file));
         },
         nullptr,
         [](const QString& dir, const QString&) { EXPECT_EQ(readFile(dir + QStringLiteral("/elsewhere")), "target"); }},
        {"a dangling link is replaced",
         [](const QString& dir, const QString& file) { ASSERT_TRUE(QFile::link(dir + QStringLiteral("/gone"), file)); },
         nullptr, [](const QString& dir, const QString&) { EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/gone"))); }},
        {"a read-only older file is kept",
         [](const QString&, const QString& file) {
             writeFile(file, "old");
             // A read-only older file makes the save fail with "Permission denied" and keeps
             // "old".
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
         },
         "Permission denied", [](const QString&, const QString& file) { EXPECT_EQ(readFile(file), "old"); }},
        {"the folder is missing", [](const QString& dir, const QString&) { ASSERT_TRUE(QDir(dir).removeRecursively()); },
         "No such file or directory", [](const QString& dir, const QString&) { EXPECT_FALSE(QFileInfo::exists(dir)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        // A subfolder, so the missing-folder case can delete it while QTemporaryDir still owns the
        // root.
        const QString dir = root.filePath(QStringLiteral("K"));
        ASSERT_TRUE(QDir().mkdir(dir));
        const QString file = dir + QStringLiteral("/ev3.jpg");
        c.prepare(dir, file);
        std::set<std::string> expectedEntries = entriesOf(dir);
        // Expected entries are exactly those after prepare, plus the photo on success; any stray
        // file fails the check at the end.
        if (!c.error) expectedEntries.insert("ev3.jpg");
        const std::string error = saveError(picture, file);
        if (c.error) {
            EXPECT_EQ(error, createError(file, c.error));
        } else {
            EXPECT_EQ(error, "");
            // lstat-based, so a link left in place would not count as a regular file.
            EXPECT_TRUE(S_ISREG(statusOf(file).st_mode));
            EXPECT_EQ(readFile(file), bytesOf(picture));
        }
        c.check(dir, file);
        EXPECT_EQ(entriesOf(dir), expectedEntries) << "no temporary file is left";
    }
}

TEST(PictureOnAFullDisk, EarlierPhotographSurvivesAndNoFragmentIsLeft) {
    // Mounting needs root; other runs skip.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    QTemporaryDir root;
    // Only the run not told it is the Parent goes on to mount; in the Parent the test ends here.
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    // A 64 KiB tmpfs laid over the temporary folder.
    testsupport::Tmpfs disk(root.path(), 64 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();

    const ui::TPicture earlier = ui::TPicture::fromImage(solidImage(64, 48, Qt::darkGreen));
    const ui::TPicture large = ui::TPicture::fromImage(noiseImage(320, 320));
    // The noise photo must exceed the whole disk, so writing it fails part-way.
    ASSERT_GT(large.encode().size(), 64u * 1024) << "the new photograph cannot fit";
    const QString dir = root.filePath(QStringLiteral("K"));
    ASSERT_TRUE(QDir().mkdir(dir));
    const QString ev1 = dir + QStringLiteral("/ev1.jpg");
    const QString ev2 = dir + QStringLiteral("/ev2.jpg");
    earlier.saveToFile(ev1);

    // The file system fills part-way through the new photograph.
    EXPECT_EQ(saveError(large, ev1), createError(ev1, "No space left on device"));
    EXPECT_EQ(readFile(ev1), bytesOf(earlier)) << "the earlier photograph is whole";
    // A new name fails the same way and leaves no partial file behind.
    EXPECT_EQ(saveError(large, ev2), createError(ev2, "No space left on device"));
    EXPECT_EQ(entriesOf(dir), std::set<std::string>{"ev1.jpg"})
        << "neither a broken photograph nor a temporary file is left";

    // A photograph that fits still replaces it.
    const ui::TPicture fits = ui::TPicture::fromImage(solidImage(80, 60, Qt::yellow));
    // After the failures, the space is free again for a photo that fits.
    fits.saveToFile(ev1);
    EXPECT_EQ(readFile(ev1), bytesOf(fits));
}

std::uint64_t freeBytes(const QString& folder) {
    struct statvfs status {};
    if (::statvfs(QFile::encodeName(folder).constData(), &status) != 0) return 0;
    // Blocks free to unprivileged users times fragment size; 0 when statvfs fails, so the check at
    // 446 fails rather than sizing the filler wrongly.
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

// Saves in a row hold the files they replace, which keep their room on the disk; a save
// that then finds no room lets go of them and succeeds where saving one by one would.
TEST(PictureOnANearlyFullDisk, SavesInARowLetGoOfHeldFilesRatherThanFailForTheirRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    QTemporaryDir root;
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    testsupport::Tmpfs disk(root.path(), 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();

    // Sizes differ by one row or column, so the four encodings differ but are about the same size.
    const ui::TPicture old1 = ui::TPicture::fromImage(noiseImage(150, 150));
    const ui::TPicture old2 = ui::TPicture::fromImage(noiseImage(150, 151));
    const ui::TPicture new1 = ui::TPicture::fromImage(noiseImage(151, 150));
    const ui::TPicture new2 = ui::TPicture::fromImage(noiseImage(151, 151));
    const QString ev1 = root.filePath(QStringLiteral("ev1.jpg"));
    const QString ev2 = root.filePath(QStringLiteral("ev2.jpg"));
    old1.saveToFile(ev1);
    old2.saveToFile(ev2);

    // Room for one more photograph, and a little.
    const std::uint64_t size = std::max(bytesOf(new1).size(), bytesOf(new2).size());
    {
        QFile filler(root.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        // Must hold before subtracting, or the unsigned difference would wrap.
        ASSERT_GT(freeBytes(root.path()), size + 8192);
        // The filler closes at the end of the block, so its size counts before the first save.
        ASSERT_TRUE(filler.write(QByteArray(static_cast<qsizetype>(freeBytes(root.path()) - size - 8192), 'x')) > 0);
    }

    std::vector<core::UniqueFd> held;
    // The replaced ev1 stays open in held, so its blocks stay in use.
    new1.saveToFile(ev1, held);
    EXPECT_EQ(held.size(), 1u);
    ASSERT_LT(freeBytes(root.path()), static_cast<std::uint64_t>(bytesOf(new2).size()))
        << "the held older photograph keeps its room: the next save does not fit beside it";
    // Needing room, this save lets go of the held ev1, then holds the ev2 it replaces.
    new2.saveToFile(ev2, held);
    EXPECT_EQ(readFile(ev1), bytesOf(new1));
    EXPECT_EQ(readFile(ev2), bytesOf(new2));
    EXPECT_EQ(held.size(), 1u) << "the first older photograph was let go of; the second is held";
    EXPECT_EQ(entriesOf(root.path()), (std::set<std::string>{"ev1.jpg", "ev2.jpg", "filler"}));

    // Where letting go frees too little, the save fails as a save on its own would.
    const ui::TPicture large = ui::TPicture::fromImage(noiseImage(400, 400));
    try {
        // Releasing the held ev2 frees less than the 400 x 400 photo needs, so the save fails
        // anyway.
        large.saveToFile(ev1, held);
        FAIL() << "expected EFCreateError";
    } catch (const ui::EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), createError(ev1, "No space left on device"));
    }
    // The held file was let go of even though the save failed.
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(readFile(ev1), bytesOf(new1));
    EXPECT_EQ(entriesOf(root.path()), (std::set<std::string>{"ev1.jpg", "ev2.jpg", "filler"}));
}

}  // namespace
