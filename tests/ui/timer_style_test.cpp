/*
 * Tests the timer wrapper and style loading. Enabling a running timer keeps its period, and a tick
 * that throws reaches the failure recorder. Styles are found among packed resources, and missing
 * or damaged packed style data throws EStyleNotFound.
 */
#include <QApplication>
#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/ui/application.h"
#include "platform/ui/style.h"
#include "platform/ui/timer.h"
#include "tests/support/failure_recorder.h"
#include "tests/support/pump.h"

namespace {

TEST(Timer, EnablingARunningTimerKeepsItsPeriodAndAStoppedOneStartsAfresh) {
    // 10-second period, started at once.
    ui::TTimer timer(nullptr, 10000, true);
    // After 60 ms the remaining time is below a full period, so a restart would show as a rise.
    testsupport::pumpFor(std::chrono::milliseconds(60));
    const int before = timer.remainingTime();
    timer.setEnabled(true);
    EXPECT_LE(timer.remainingTime(), before) << "enabling a running timer must not restart its period";
    timer.setEnabled(false);
    EXPECT_FALSE(timer.enabled());
    timer.setEnabled(true);
    EXPECT_GT(timer.remainingTime(), before) << "a stopped timer that is started begins a full period";
}

TEST(Timer, TickFailuresReachTheFailureHandler) {
    // The recorder is shared across tests, so it is emptied first.
    testsupport::FailureRecorder::clear();
    ui::TTimer timer(nullptr, 1, true);
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    };
    // A second tick shows the timer kept running after the first tick threw.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ticks >= 2; }));
    timer.setEnabled(false);
    ASSERT_FALSE(testsupport::FailureRecorder::messages().isEmpty());
    EXPECT_EQ(testsupport::FailureRecorder::messages().first(), QStringLiteral("tick failed"));
}

TEST(Style, SilverIsPackedAmongTheResourcesAndUnknownStylesAreReported) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    ui::applyStyle(*app, QStringLiteral("Silver"));
    EXPECT_TRUE(app->styleSheet().contains(QStringLiteral("QPushButton")));
    try {
        ui::applyStyle(*app, QStringLiteral("Gold"));
        FAIL();
    } catch (const ui::EStyleNotFound& e) {
        EXPECT_STREQ(e.what(), "Style 'Gold' not found");
    }
    // Clears the style sheet so later tests see none.
    app->setStyleSheet(QString());
}

TEST(Style, DamagedPackedDataIsNotFound) {
    const QByteArray text = "QWidget { color: red; }";
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    // Four bytes ahead of the zlib stream carry the unpacked length.
    QByteArray packed(static_cast<qsizetype>(size + 4), '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data() + 4), &size,
                       reinterpret_cast<const Bytef*>(text.constData()), static_cast<uLong>(text.size())),
              Z_OK);
    packed.resize(static_cast<qsizetype>(size + 4));
    // Byte 3 alone holds the length, 23, since it fits in one byte and the other three stay zero.
    packed[3] = static_cast<char>(text.size());
    EXPECT_EQ(ui::inflateStyle(packed, QStringLiteral("X")), text);
    // Offset 10 lies inside the compressed data past zlib's header; flipping bits there makes
    // inflation fail.
    packed[10] = static_cast<char>(packed[10] ^ 0x5A);
    EXPECT_THROW(ui::inflateStyle(packed, QStringLiteral("X")), ui::EStyleNotFound);
    // Two bytes are shorter than the length header.
    EXPECT_THROW(ui::inflateStyle(QByteArray("ab"), QStringLiteral("X")), ui::EStyleNotFound);
}

}  // namespace
