// Failures raised while a hold lives wait for it to end and are then shown from the
// event loop, in order, each once.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/application.h"
#include "tests/support/failure_recorder.h"

namespace {

using core::Application;
using testsupport::FailureRecorder;

class FailureHoldTest : public testing::Test {
protected:
    void SetUp() override { FailureRecorder::clear(); }
};

TEST_F(FailureHoldTest, FailuresInsideHoldsAreShownOnceFromTheEventLoopAfterTheOutermostEnds) {
    {
        const Application::FailureHold outer;
        Application::showFailure(QStringLiteral("first"));
        {
            const Application::FailureHold inner;
            Application::guard([] { throw std::runtime_error("second"); });
        }
        Application::processMessages();
        EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << "the outer hold still lives";
        Application::showFailure(QStringLiteral("third"));
    }
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << "the holder returns to the event loop first";
    Application::processMessages();
    EXPECT_EQ(FailureRecorder::messages(), (QStringList{"first", "second", "third"}));
    Application::processMessages();
    EXPECT_EQ(FailureRecorder::messages().size(), 3);
    // Without a hold a failure is shown at once.
    Application::showFailure(QStringLiteral("fourth"));
    EXPECT_EQ(FailureRecorder::messages().size(), 4);
}

TEST_F(FailureHoldTest, AHoldLivingWhenTheyAreToBeShownKeepsThemUntilItEnds) {
    {
        const Application::FailureHold hold;
        Application::showFailure(QStringLiteral("first"));
    }
    {
        // Work that began before the event loop came round to them, and dispatches messages.
        const Application::FailureHold later;
        Application::processMessages();
        EXPECT_TRUE(FailureRecorder::messages().isEmpty());
        Application::showFailure(QStringLiteral("second"));
    }
    Application::processMessages();
    EXPECT_EQ(FailureRecorder::messages(), (QStringList{"first", "second"}));
}

// The program ends while the show is still posted: the event loop has returned and
// will not come round to it.
TEST_F(FailureHoldTest, FailuresWhoseShowTheEndedLoopLeftPostedAreDeliveredOnceByTheFlush) {
    {
        const Application::FailureHold hold;
        Application::showFailure(QStringLiteral("first"));
        Application::showFailure(QStringLiteral("second"));
    }
    ASSERT_TRUE(FailureRecorder::messages().isEmpty()) << "the show is posted, not run";
    QStringList delivered;
    Application::deliverHeldFailures([&](const QString& message) { delivered << message; });
    EXPECT_EQ(delivered, (QStringList{"first", "second"}));
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << "the flush goes to its own handler";
    // A loop that does come round to the posted show finds nothing left to show.
    Application::processMessages();
    EXPECT_TRUE(FailureRecorder::messages().isEmpty());
    Application::deliverHeldFailures([&](const QString& message) { delivered << message; });
    EXPECT_EQ(delivered.size(), 2);
}

}  // namespace
