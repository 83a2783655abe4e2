// The encoder pool on its own: pictures are encoded once, by workers or by the caller,
// and a pool that cannot start a thread still gets every picture encoded.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/jpeg/jpeg_codec.h"
#include "station/picture_encoder_pool.h"

namespace {

// Builds `count` pictures of 64 x 48 RGB pixels, each filled with a colour that steps with its
// index, so every picture encodes to different bytes. For i = 3 the fill is (60, 100, 195).
std::vector<ui::TPicture> pictures(int count) {
    std::vector<ui::TPicture> result;
    for (int i = 0; i < count; ++i) {
        QImage image(64, 48, QImage::Format_RGB888);
        image.fill(QColor(20 * i, 100, 255 - 20 * i));
        result.push_back(ui::TPicture::fromImage(image));
    }
    return result;
}

// Starts real threads, at most `allowed` of them; later starts fail as a process out of threads does.
struct LimitedStarter {
    int allowed;
    // The counter is held through a shared_ptr, so each copy of the starter, including the one
    // handed to the pool, counts into the same total that the test reads afterwards through its
    // own copy.
    std::shared_ptr<std::atomic<int>> attempts = std::make_shared<std::atomic<int>>(0);
    std::jthread operator()(PictureEncoderPool::WorkerBody body) const {
        // fetch_add returns the count before this call. With allowed = 1, the first call sees 0
        // and starts a thread, and the second sees 1 and throws. Every call is counted, including
        // the ones that throw.
        if (attempts->fetch_add(1) >= allowed) throw std::system_error(EAGAIN, std::generic_category(), "thread");
        return std::jthread(std::move(body));
    }
};

// Polls every millisecond until every picture reports encoded. It returns false once 30 seconds
// pass, so a stuck pool fails the test instead of hanging it. An empty vector returns true at
// once.
bool waitUntilEncoded(const std::vector<ui::TPicture>& all) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        bool done = true;
        for (const ui::TPicture& p : all) done = done && p.isEncoded();
        if (done) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(PictureEncoderPool, WorkersEncodeEachPictureAsTheCallerWouldWithinTheirLimit) {
    const auto all = pictures(10);
    // With 1000 starts allowed, the only bound on threads is the pool's own limit of 3.
    const LimitedStarter starter{1000};
    PictureEncoderPool pool(3, starter);
    for (const ui::TPicture& p : all) pool.submit(p);
    ASSERT_TRUE(waitUntilEncoded(all));
    EXPECT_LE(pool.workerCount(), 3u);
    // The test never encodes on the calling thread before this point, so at least one worker must
    // have done all the encoding.
    EXPECT_GE(pool.workerCount(), 1u);
    for (const ui::TPicture& p : all) {
        const QImage& image = p.image();
        // Each worker's output must equal a direct encode of the same pixels, stride included, at
        // quality 90.
        EXPECT_EQ(p.encode(), jpeg::encodeRgb({image.constBits(), image.width(), image.height(), image.bytesPerLine()}, 90));
    }
    EXPECT_FALSE(pool.encodeOneHere()) << "nothing is left queued";
}

TEST(PictureEncoderPool, WithoutThreadsTheCallerEncodesEverythingQueued) {
    struct Case {
        const char* name;
        int threadsThatStart;
    };
    // With no thread starting, the caller must encode all 8 pictures. With one start, the single
    // worker takes some pictures and the caller drains the rest.
    for (const Case& c : {Case{"no thread starts", 0}, Case{"only the first thread starts", 1}}) {
        SCOPED_TRACE(c.name);
        const auto all = pictures(8);
        const LimitedStarter starter{c.threadsThatStart};
        PictureEncoderPool pool(4, starter);
        for (const ui::TPicture& p : all) pool.submit(p);  // a failed start throws nothing
        EXPECT_EQ(pool.workerCount(), static_cast<std::size_t>(c.threadsThatStart));
        // Each call encodes one queued picture on this thread and returns false once the queue is
        // empty, so the loop drains it.
        while (pool.encodeOneHere()) {
        }
        // What a worker still holds finishes there; everything else was encoded here.
        ASSERT_TRUE(waitUntilEncoded(all));
        if (c.threadsThatStart == 0) {
            EXPECT_GT(starter.attempts->load(), 1) << "a later picture tries again to start a worker";
        }
    }
}

TEST(PictureEncoderPool, QueuesEachGraphicOnceAndNeitherEmptyNorEncodedPictures) {
    const auto all = pictures(2);
    const ui::TPicture encoded = pictures(1).front();
    encoded.encode();
    // No worker ever starts, so everything submitted stays queued until the test encodes it here,
    // which keeps the queue's contents observable.
    PictureEncoderPool pool(4, LimitedStarter{0});
    ui::TPicture copy;
    copy.assign(all[0]);
    // Of six submissions, only two are queued: all[0] and then all[1]. The copy shares all[0]'s
    // graphic, the second all[0] is a duplicate, and the empty and encoded pictures are skipped.
    for (const ui::TPicture& p : {all[0], copy, all[0], ui::TPicture(), encoded, all[1]}) pool.submit(p);
    EXPECT_TRUE(pool.encodeOneHere());
    EXPECT_TRUE(all[0].isEncoded());
    EXPECT_TRUE(copy.isEncoded()) << "a copy shares its source's encoding";
    pool.submit(all[0]);  // encoded now: not queued again
    // The second call takes all[1]; the third call's false shows the queue held exactly two
    // entries.
    EXPECT_TRUE(pool.encodeOneHere());
    EXPECT_TRUE(all[1].isEncoded());
    EXPECT_FALSE(pool.encodeOneHere());
}

TEST(PictureEncoderPool, DroppedPicturesAreNotEncodedAndTheirSaveStillWorks) {
    const auto all = pictures(3);
    PictureEncoderPool pool(4, LimitedStarter{0});
    for (const ui::TPicture& p : all) pool.submit(p);
    // Empties the queue without encoding anything in it.
    pool.dropQueued();
    EXPECT_FALSE(pool.encodeOneHere());
    for (const ui::TPicture& p : all) EXPECT_FALSE(p.isEncoded());
    EXPECT_FALSE(all[0].encode().empty()) << "the picture encodes itself when it is needed";
}

}  // namespace
