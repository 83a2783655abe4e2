// Main of every test binary: a headless QApplication, GStreamer, and a failure
// handler that records failures instead of showing message boxes.
#include <QApplication>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/failure_recorder.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    testing::InitGoogleTest(&argc, argv);
    // CTest lists the cases after every build, sanitizer builds included: listing needs
    // neither a display nor GStreamer, and must leave nothing behind for the leak checker.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    gst_init(&argc, &argv);
    QApplication app(argc, argv);
    testsupport::FailureRecorder::install();
    // A runtime that starts a thread of its own with the process's first thread (the
    // thread sanitizer's) does so here, not inside a test that counts the process's
    // threads before and after its work: CTest runs each test in a fresh process.
    std::thread([] {}).join();
    return RUN_ALL_TESTS();
}
