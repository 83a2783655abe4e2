#include "platform/capture/camera/generic_filter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/application.h"
#include "tests/support/failure_recorder.h"
#include "tests/support/pump.h"
#include "tests/support/test_frames.h"

namespace {

using capture::TVLGenericFilter;
using capture::VideoFrame;
using namespace std::chrono_literals;

// A tiny RGB frame whose presentation time carries its sequence number.
VideoFrame makeFrame(std::uint64_t sequence) {
    return testsupport::greyFrame(4, 2, 0x40, sequence);
}

std::vector<std::uint64_t> sequence(std::uint64_t count) {
    std::vector<std::uint64_t> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

// Waits for another thread without running the main thread's event loop (which would
// drain the filter). Returns the condition's last value.
template <class Condition>
bool waitWithoutPumping(Condition condition, std::chrono::milliseconds deadline = 20s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Offers frames 0..count-1 on a thread of its own, as the capture's streaming thread does.
class Producer {
public:
    Producer(TVLGenericFilter& filter, std::uint64_t count)
        : filter_(filter), count_(count), thread_([this] {
              for (std::uint64_t i = 0; i < count_; ++i) {
                  VideoFrame frame = makeFrame(i);
                  attempted.store(i + 1);
                  filter_.frameArrived(frame);
                  returned.store(i + 1);
              }
          }) {}
    ~Producer() {
        // A test that failed part-way must not hang on a producer still waiting.
        if (returned.load() != count_) {
            filter_.stopWaiting();
            filter_.streamEnded();
        }
        thread_.join();
    }
    std::atomic<std::uint64_t> attempted{0};  // frames whose offer has begun
    std::atomic<std::uint64_t> returned{0};   // frames whose offer has returned

private:
    TVLGenericFilter& filter_;
    const std::uint64_t count_;
    std::thread thread_;
};

class GenericFilterTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::FailureRecorder::clear();
        filter.OnProcessData = [this](const VideoFrame& frame) { delivered.push_back(frame.pts()); };
    }
    void TearDown() override {
        filter.stopWaiting();
        filter.streamEnded();
    }
    void offer(std::uint64_t first, std::uint64_t count) {
        for (std::uint64_t i = first; i < first + count; ++i) filter.frameArrived(makeFrame(i));
    }

    TVLGenericFilter filter{nullptr};
    std::vector<std::uint64_t> delivered;
};

TEST_F(GenericFilterTest, OneDispatchDeliversEveryPendingFrameInQueueOrder) {
    offer(0, 5);
    EXPECT_EQ(filter.pendingCount(), 5u);
    EXPECT_TRUE(delivered.empty()) << "frames reach the handler only through the main thread's messages";

    core::Application::processMessages();

    EXPECT_EQ(delivered, sequence(5));
    EXPECT_EQ(filter.pendingCount(), 0u);
}

TEST_F(GenericFilterTest, ClosedGateKeepsTheNewestFrameItTurnedAwayAndQueuesItWhenItOpens) {
    // Frames 0..2 reach a closed gate; some were queued while it was open and are taken
    // while it is closed, some are offered while it is closed. Only the newest of them is
    // handled, once, when the gate opens.
    struct Row {
        const char* name;
        std::uint64_t queuedBeforeClosing;  // frames 0 .. n-1 offered while open
    };
    const Row rows[] = {{"all offered while closed", 0}, {"one queued, two offered while closed", 1},
                        {"all queued, taken while closed", 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        delivered.clear();
        filter.setEnabled(true);
        offer(0, row.queuedBeforeClosing);
        filter.setEnabled(false);
        core::Application::processMessages();
        offer(row.queuedBeforeClosing, 3 - row.queuedBeforeClosing);
        core::Application::processMessages();
        EXPECT_EQ(filter.pendingCount(), 0u);
        EXPECT_TRUE(delivered.empty());

        filter.setEnabled(true);
        core::Application::processMessages();
        EXPECT_EQ(delivered, std::vector<std::uint64_t>{2});
        // Closing and opening again with nothing offered hands nothing more.
        filter.setEnabled(false);
        filter.setEnabled(true);
        core::Application::processMessages();
        EXPECT_EQ(delivered, std::vector<std::uint64_t>{2});
    }
}

TEST_F(GenericFilterTest, GateIsReadAsEachFrameIsTaken) {
    // The handler closes the gate after the second frame: the frames still queued behind
    // it within the same dispatch are not handled then; the newest of them is when the
    // gate opens again.
    filter.OnProcessData = [this](const VideoFrame& frame) {
        delivered.push_back(frame.pts());
        if (frame.pts() == 1) filter.setEnabled(false);
    };
    offer(0, 5);
    core::Application::processMessages();
    EXPECT_EQ(delivered, sequence(2));
    EXPECT_EQ(filter.pendingCount(), 0u);
    filter.setEnabled(true);
    core::Application::processMessages();
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{0, 1, 4}));
}

TEST_F(GenericFilterTest, ProducerWaitsWhileTheQueueIsFullAndNothingIsDropped) {
    const std::uint64_t total = TVLGenericFilter::kCapacity + 1;
    Producer producer(filter, total);

    ASSERT_TRUE(waitWithoutPumping([&] { return producer.attempted.load() == total; }));
    // The last offer cannot complete while the queue is full and the main thread takes nothing.
    ASSERT_TRUE(waitWithoutPumping([&] { return filter.pendingCount() == TVLGenericFilter::kCapacity; }));
    EXPECT_EQ(producer.returned.load(), TVLGenericFilter::kCapacity);
    EXPECT_EQ(filter.pendingCount(), TVLGenericFilter::kCapacity);

    ASSERT_TRUE(testsupport::pumpUntil([&] { return delivered.size() == total; }));
    EXPECT_EQ(producer.returned.load(), total);
    EXPECT_EQ(delivered, sequence(total));
}

TEST_F(GenericFilterTest, StopWaitingReleasesTheProducerAndStreamEndDiscardsThePending) {
    // Two offers beyond the bound: the first is waiting when the stop comes, the second
    // begins after it and must not wait at all.
    const std::uint64_t total = TVLGenericFilter::kCapacity + 2;
    Producer producer(filter, total);
    ASSERT_TRUE(waitWithoutPumping([&] { return producer.attempted.load() == total - 1; }));

    filter.stopWaiting();
    ASSERT_TRUE(waitWithoutPumping([&] { return producer.returned.load() == total; }));
    EXPECT_EQ(filter.pendingCount(), TVLGenericFilter::kCapacity);

    filter.streamEnded();
    EXPECT_EQ(filter.pendingCount(), 0u);
    testsupport::pumpFor(20ms);
    EXPECT_TRUE(delivered.empty());

    // The next stream waits at the bound again and is delivered whole.
    const std::uint64_t next = TVLGenericFilter::kCapacity + 1;
    Producer restarted(filter, next);
    ASSERT_TRUE(waitWithoutPumping([&] { return restarted.attempted.load() == next; }));
    EXPECT_EQ(restarted.returned.load(), TVLGenericFilter::kCapacity);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delivered.size() == next; }));
    EXPECT_EQ(delivered, sequence(next));
}

TEST_F(GenericFilterTest, StreamEndDiscardsPendingAndKeptFramesAndLaterFramesStillArrive) {
    offer(0, 3);
    filter.setEnabled(false);
    offer(3, 1);  // kept by the closed gate
    filter.streamEnded();
    EXPECT_EQ(filter.pendingCount(), 0u);
    filter.setEnabled(true);
    offer(4, 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !delivered.empty(); }));
    testsupport::pumpFor(20ms);
    EXPECT_EQ(delivered, std::vector<std::uint64_t>{4});
}

TEST_F(GenericFilterTest, HandlerThatPumpsMessagesSeesEachFrameOnceInOrder) {
    filter.OnProcessData = [this](const VideoFrame& frame) {
        delivered.push_back(frame.pts());
        core::Application::processMessages();
    };
    offer(0, 5);
    core::Application::processMessages();
    offer(5, 5);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delivered.size() >= 10; }));
    testsupport::pumpFor(20ms);
    EXPECT_EQ(delivered, sequence(10));
    EXPECT_EQ(filter.pendingCount(), 0u);
}

TEST_F(GenericFilterTest, HandlerThatWaitsForLaterFramesGetsThemFromItsOwnPump) {
    // Like a wait that pumps messages until a frame further down the queue has been stored.
    bool sawLater = false;
    filter.OnProcessData = [&](const VideoFrame& frame) {
        delivered.push_back(frame.pts());
        if (frame.pts() == 0)
            sawLater = testsupport::pumpUntil([&] { return delivered.size() >= 4; });
    };
    offer(0, 5);
    core::Application::processMessages();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delivered.size() >= 5; }));
    testsupport::pumpFor(20ms);
    EXPECT_TRUE(sawLater);
    EXPECT_EQ(delivered, sequence(5));
}

TEST_F(GenericFilterTest, HandlerFailureReachesTheFailureHandlerAndLaterFramesArrive) {
    filter.OnProcessData = [this](const VideoFrame& frame) {
        delivered.push_back(frame.pts());
        if (frame.pts() == 1) throw std::runtime_error("frame could not be copied");
    };
    offer(0, 4);
    core::Application::processMessages();
    EXPECT_EQ(delivered, sequence(4));
    EXPECT_EQ(testsupport::FailureRecorder::messages(), QStringList{"frame could not be copied"});
}

TEST_F(GenericFilterTest, GateToggledWhileFramesStreamKeepsOrderAndNeverStallsTheProducer) {
    const std::uint64_t total = 3 * TVLGenericFilter::kCapacity;
    Producer producer(filter, total);
    bool open = true;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        open = !open;
        filter.setEnabled(open);
        QCoreApplication::processEvents();
        return producer.returned.load() == total;
    }));
    filter.setEnabled(true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return filter.pendingCount() == 0; }));
    testsupport::pumpFor(20ms);
    for (std::size_t i = 1; i < delivered.size(); ++i)
        ASSERT_LT(delivered[i - 1], delivered[i]) << "at position " << i;
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.back(), total - 1) << "the newest frame is handled once the gate stays open";
}

}  // namespace
