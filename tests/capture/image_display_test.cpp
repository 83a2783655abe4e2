// The live display: where the picture goes and what it paints.
#include <gtest/gtest.h>

#include <thread>

#include "platform/capture/camera/image_display.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/pump.h"
#include "tests/support/test_frames.h"

namespace {

using capture::livePicturePlacement;
using capture::TVLDSImageDisplay;
using testsupport::makeFrame;
using testsupport::pumpUntil;

// A stretched picture fills the whole display. With proportional stretch it is scaled by the
// smaller of the two ratios and pinned to the top left: 768x1024 into 529x336 scales by 336/1024,
// giving a width of 768*336/1024 = 252 at full height, and 200x100 into 300x600 scales by 1.5 to
// give 300x150. Without stretch the picture keeps its own size, even when larger than the display,
// and proportional is ignored. An empty picture gives an empty rect.
TEST(LivePicturePlacement, Table) {
    struct Row {
        const char* what;
        QSize picture;
        QSize display;
        bool stretch;
        bool proportional;
        QRect expected;
    };
    const Row rows[] = {
        {"stretched to the display", {768, 1024}, {529, 336}, true, false, {0, 0, 529, 336}},
        {"stretched, enlarged too", {100, 50}, {400, 400}, true, false, {0, 0, 400, 400}},
        {"proportional, tall into wide: full height, from the left", {768, 1024}, {529, 336}, true, true, {0, 0, 252, 336}},
        {"proportional, wide into tall: full width, from the top", {200, 100}, {300, 600}, true, true, {0, 0, 300, 150}},
        {"proportional, enlarged", {100, 50}, {400, 400}, true, true, {0, 0, 400, 200}},
        {"own size from the top left", {768, 1024}, {529, 336}, false, false, {0, 0, 768, 1024}},
        {"proportional has no effect without stretch", {100, 50}, {400, 400}, false, true, {0, 0, 100, 50}},
        {"no picture", {}, {400, 400}, true, true, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(livePicturePlacement(row.picture, row.display, row.stretch, row.proportional), row.expected) << row.what;
}

// What the display paints at (x, y).
QRgb paintedAt(TVLDSImageDisplay& display, int x, int y) { return display.grab().toImage().pixel(x, y); }

// A new display stretches but not proportionally, and with no frame it paints black and counts no
// frames shown.
TEST(LiveDisplay, StartsStretchedNotProportionalAndPaintsBlackWithoutAPicture) {
    TVLDSImageDisplay display;
    EXPECT_TRUE(display.Stretch());
    EXPECT_FALSE(display.Proportional());
    display.resize(100, 100);
    EXPECT_EQ(paintedAt(display, 50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(display.framesShown(), 0u);
}

// A 100x50 red frame on a 400x400 display. Stretched, the red reaches the far corner.
// Proportional, it covers 400x200, so row 190 is red and row 210 is black. At its own size it ends
// at (99, 49). Each check grabs the display after its settings have changed.
TEST(LiveDisplay, PaintsThePictureWhereThePlacementSays) {
    TVLDSImageDisplay display;
    display.resize(400, 400);
    display.frameArrived(makeFrame(100, 50, qRgb(255, 0, 0)));
    const QRgb red = qRgb(255, 0, 0);
    const QRgb black = qRgb(0, 0, 0);

    EXPECT_EQ(paintedAt(display, 399, 399), red) << "stretched";
    display.setProportional(true);
    EXPECT_EQ(paintedAt(display, 399, 190), red) << "proportional";
    EXPECT_EQ(paintedAt(display, 200, 210), black) << "proportional: below the picture";
    display.setStretch(false);
    EXPECT_EQ(paintedAt(display, 99, 49), red) << "own size";
    EXPECT_EQ(paintedAt(display, 150, 10), black) << "own size: right of the picture";
}

// All three frames arrive from another thread before the event loop runs, so fewer frames may be
// shown than received. The painted picture must still be the last frame. streamEnded leaves that
// frame on screen instead of clearing it to black.
TEST(LiveDisplay, FramesFromAnotherThreadAreShownAndTheLastStaysAfterTheEnd) {
    TVLDSImageDisplay display;
    display.resize(64, 64);
    display.show();
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    std::thread producer([&] {
        for (QRgb colour : colours) display.frameArrived(makeFrame(32, 32, colour));
    });
    producer.join();
    // Runs the event loop until the display has shown at least one of the frames sent from the
    // producer thread.
    ASSERT_TRUE(pumpUntil([&] { return display.framesShown() >= 1; }));
    EXPECT_EQ(display.framesReceived(), 3u);
    EXPECT_EQ(display.latestFrameSize(), QSize(32, 32));
    EXPECT_EQ(paintedAt(display, 10, 10), colours[2]) << "not the latest frame";

    display.streamEnded();
    EXPECT_EQ(paintedAt(display, 10, 10), colours[2]);
}

}  // namespace
