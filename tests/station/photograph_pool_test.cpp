// The photograph pool on its own: pictures are encoded by workers or by the caller, a
// pool that cannot start a thread still gets every picture encoded, files handed over
// are closed, each worker keeps to a core of its own, and the caller never waits on a
// worker held off its core.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/jpeg/jpeg_codec.h"
#include "platform/threads/core_affinity.h"
#include "station/photograph_pool.h"
#include "tests/support/parked_thread.h"

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool kThreadSanitizer = false;
#endif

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
    std::shared_ptr<std::atomic<int>> attempts = std::make_shared<std::atomic<int>>(0);
    std::jthread operator()(PhotographPool::WorkerBody body) const {
        if (attempts->fetch_add(1) >= allowed) throw std::system_error(EAGAIN, std::generic_category(), "thread");
        return std::jthread(std::move(body));
    }
};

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

TEST(PhotographPool, WorkersEncodeEachPictureAsTheCallerWouldWithinTheirLimit) {
    const auto all = pictures(10);
    const LimitedStarter starter{1000};
    PhotographPool pool(3, starter);
    for (const ui::TPicture& p : all) pool.submit(p);
    ASSERT_TRUE(waitUntilEncoded(all));
    EXPECT_LE(pool.workerCount(), 3u);
    EXPECT_GE(pool.workerCount(), 1u);
    for (const ui::TPicture& p : all) {
        const QImage& image = p.image();
        EXPECT_EQ(p.encode(), jpeg::encodeRgb({image.constBits(), image.width(), image.height(), image.bytesPerLine()}, 90));
    }
    EXPECT_FALSE(pool.runOneHere()) << "nothing is left queued";
}

// The one core a thread is kept on, once it keeps to one of `cores`; -1 if it has not
// within a while (a worker keeps to its core as it starts).
int coreOnceKept(pthread_t thread, const std::vector<int>& cores) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (pthread_getaffinity_np(thread, sizeof set, &set) != 0) return -1;
        std::vector<int> allowed;
        for (int core : cores)
            if (CPU_ISSET(core, &set)) allowed.push_back(core);
        if (allowed.size() == 1 && CPU_COUNT(&set) == 1) return allowed.front();
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(PhotographPool, SizedToTheCoresAllowedKeepsEachWorkerOnOneOfItsOwnNotTheFirst) {
    const std::vector<int> all = threads::allowedCores();
    if (all.size() < 3) GTEST_SKIP() << "needs three or more cores allowed to this thread";
    // Every core the process may use, and a process kept to three of them (a cpuset).
    for (const std::vector<int>& cores : {all, std::vector<int>(all.begin(), all.begin() + 3)}) {
        SCOPED_TRACE(testing::Message() << cores.size() << " cores allowed");
        std::jthread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int core : cores) CPU_SET(core, &set);
            ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
            std::vector<pthread_t> workers;
            PhotographPool pool(PhotographPool::defaultWorkerCount(), [&workers](PhotographPool::WorkerBody body) {
                std::jthread thread(std::move(body));
                workers.push_back(thread.native_handle());
                return thread;
            });
            ASSERT_EQ(workers.size(), cores.size() - 1);
            std::set<int> used;
            for (pthread_t worker : workers) {
                const int core = coreOnceKept(worker, cores);
                ASSERT_NE(core, -1);
                EXPECT_NE(core, cores.front());
                used.insert(core);
            }
            EXPECT_EQ(used.size(), workers.size());
        });
    }
}

// Starts real threads and records each one's handle and kernel thread id.
struct RecordingStarter {
    std::vector<pthread_t> handles;  // the owner's thread writes them
    std::array<std::atomic<pid_t>, 8> ids{};
    PhotographPool::ThreadStarter starter() {
        return [this](PhotographPool::WorkerBody body) {
            const std::size_t index = handles.size();
            std::jthread thread([this, index, body = std::move(body)](std::stop_token stop) {
                ids[index] = gettid();
                body(std::move(stop));
            });
            handles.push_back(thread.native_handle());
            return thread;
        };
    }
};

// Whether the thread sleeps (state S: a worker waiting for work), within a while.
bool asleepSoon(const std::atomic<pid_t>& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (id != 0) {
            std::ifstream stat("/proc/self/task/" + std::to_string(id.load()) + "/stat");
            const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const auto end = line.rfind(')');
            if (end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S') return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Noise at three megapixels: an encode long enough to hold its thread in the middle of it.
ui::TPicture slowPicture(int seed) {
    QImage image(2000, 1500, QImage::Format_RGB888);
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] = static_cast<uchar>(state);
        }
    }
    return ui::TPicture::fromImage(image);
}

// A worker kept off its core by another program, in the middle of a picture it took: the
// owner's thread encodes the picture itself rather than wait for it.
TEST(PhotographPool, FinishEncodesHereAPictureWhoseWorkerIsHeldOffItsCore) {
    RecordingStarter threads;
    PhotographPool pool(1, threads.starter());
    ASSERT_EQ(pool.workerCount(), 1u);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ui::TPicture picture = slowPicture(attempt);
        pool.submit(picture);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!picture.encodingSince() && !picture.isEncoded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(picture.encodingSince() || picture.isEncoded()) << "the worker takes the picture";
        testsupport::ParkedThread held(threads.handles.front());
        ASSERT_TRUE(held.holding());
        if (picture.isEncoded()) continue;  // it finished before it was held: again
        const testsupport::LetGoLate letGo(held);
        pool.finish(picture);
        EXPECT_FALSE(letGo.fired()) << "the owner's thread waited for the held worker";
        ASSERT_TRUE(picture.isEncoded());
        const QImage& image = picture.image();
        EXPECT_EQ(picture.encode(), jpeg::encodeRgb({image.constBits(), image.width(), image.height(), image.bytesPerLine()}, 90));
        return;
    }
    FAIL() << "the worker was never held in the middle of an encode";
}

// Work queued while a sleeping worker is held, and queued again after another worker has
// gone back to sleep: neither waits for the held worker to leave its sleep (a condition
// variable's notify may).
TEST(PhotographPool, SubmitNeverWaitsForASleepingWorkerHeldOffItsCore) {
    if (kThreadSanitizer)
        GTEST_SKIP() << "the thread sanitizer holds a signal back until its thread calls into a library, "
                        "and a sleeping worker makes no such call";
    RecordingStarter threads;
    PhotographPool pool(2, threads.starter());
    ASSERT_EQ(pool.workerCount(), 2u);
    ASSERT_TRUE(asleepSoon(threads.ids[0]));
    ASSERT_TRUE(asleepSoon(threads.ids[1]));
    const auto all = pictures(2);
    {
        testsupport::ParkedThread held(threads.handles[0]);
        ASSERT_TRUE(held.holding());
        const testsupport::LetGoLate letGo(held);
        pool.submit(all[0]);  // the other worker encodes it and sleeps again
        ASSERT_TRUE(waitUntilEncoded({all[0]}));
        ASSERT_TRUE(asleepSoon(threads.ids[1]));
        pool.submit(all[1]);
        EXPECT_FALSE(letGo.fired()) << "queueing waited for the held worker";
    }
    ASSERT_TRUE(waitUntilEncoded(all));
}

TEST(PhotographPool, WithoutThreadsTheCallerEncodesEverythingQueued) {
    struct Case {
        const char* name;
        int threadsThatStart;
    };
    for (const Case& c : {Case{"no thread starts", 0}, Case{"only the first thread starts", 1}}) {
        SCOPED_TRACE(c.name);
        const auto all = pictures(8);
        const LimitedStarter starter{c.threadsThatStart};
        PhotographPool pool(4, starter);
        for (const ui::TPicture& p : all) pool.submit(p);  // a failed start throws nothing
        EXPECT_EQ(pool.workerCount(), static_cast<std::size_t>(c.threadsThatStart));
        while (pool.runOneHere()) {
        }
        // What a worker still holds finishes there; everything else was encoded here.
        ASSERT_TRUE(waitUntilEncoded(all));
        if (c.threadsThatStart == 0) {
            EXPECT_GT(starter.attempts->load(), 1) << "a later picture tries again to start a worker";
        }
    }
}

TEST(PhotographPool, QueuesEachGraphicOnceAndNeitherEmptyNorEncodedPictures) {
    const auto all = pictures(2);
    const ui::TPicture encoded = pictures(1).front();
    encoded.encode();
    PhotographPool pool(4, LimitedStarter{0});
    ui::TPicture copy;
    copy.assign(all[0]);
    pool.submit(std::vector{all[0], copy, all[0], ui::TPicture(), encoded, all[1]});  // one call for many
    pool.submit(copy);                                                                // and one by one
    EXPECT_TRUE(pool.runOneHere());
    EXPECT_TRUE(all[0].isEncoded());
    EXPECT_TRUE(copy.isEncoded()) << "a copy shares its source's encoding";
    pool.submit(all[0]);  // encoded now: not queued again
    EXPECT_TRUE(pool.runOneHere());
    EXPECT_TRUE(all[1].isEncoded());
    EXPECT_FALSE(pool.runOneHere());
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Files handed over are closed by a worker, or by the owner's thread when none can start;
// dropping queued encodes leaves them queued.
TEST(PhotographPool, ReleasedFilesAreClosedByAWorkerOrByTheOwnersThread) {
    for (const int threadsThatStart : {0, 2}) {
        SCOPED_TRACE(threadsThatStart);
        PhotographPool pool(2, LimitedStarter{threadsThatStart});
        std::vector<core::UniqueFd> files;
        std::vector<int> numbers;
        for (int i = 0; i < 3; ++i) {
            files.emplace_back(::open("/", O_PATH | O_CLOEXEC));
            ASSERT_TRUE(files.back().valid());
            numbers.push_back(files.back().get());
        }
        pool.release(std::move(files));
        pool.dropQueuedEncodes();
        if (threadsThatStart == 0) {
            for (const int fd : numbers) EXPECT_TRUE(isOpen(fd)) << "kept until someone runs the job";
            EXPECT_TRUE(pool.runOneHere());
            EXPECT_FALSE(pool.runOneHere());
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto allClosed = [&] { return std::none_of(numbers.begin(), numbers.end(), isOpen); };
        while (!allClosed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(allClosed());
    }
}

TEST(PhotographPool, DroppedPicturesAreNotEncodedAndTheirSaveStillWorks) {
    const auto all = pictures(3);
    PhotographPool pool(4, LimitedStarter{0});
    for (const ui::TPicture& p : all) pool.submit(p);
    pool.dropQueuedEncodes();
    EXPECT_FALSE(pool.runOneHere());
    for (const ui::TPicture& p : all) EXPECT_FALSE(p.isEncoded());
    EXPECT_FALSE(all[0].encode().empty()) << "the picture encodes itself when it is needed";
}

}  // namespace
