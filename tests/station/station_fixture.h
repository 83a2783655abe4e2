#pragma once
// A real main window in a temporary working directory, with the virtual camera
// (GST_PLUGIN_PATH is set by CTest), a settings file of its own and an injectable clock.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "station/UMainCorvessa.h"
#include "station/imagen.h"
#include "tests/support/failure_recorder.h"
#include "tests/support/pump.h"

namespace testsupport {

class StationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(work_.path());
        FailureRecorder::clear();
    }
    void TearDown() override {
        window.reset();
        viewer.reset();
        QDir::setCurrent(previousDir_);
    }

    // Creates the window (FormCreate runs); show() runs FormShow, which opens and starts the camera.
    // Window tests wait generously for an event's frames, so a stalled machine does not
    // cut a wait short; tests of the bound itself pass their own.
    static TFFotoEnvironment patientEnvironment() {
        TFFotoEnvironment environment;
        environment.eventWaitBoundMs = 30000;
        return environment;
    }

    TFFoto& create(TFFotoEnvironment environment = patientEnvironment()) {
        if (environment.settingsPath.isEmpty()) environment.settingsPath = work_.filePath(QStringLiteral("Pelvadra.ini"));
        viewer = std::make_unique<TFimagen>();
        window = std::make_unique<TFFoto>(viewer.get(), std::move(environment));
        return *window;
    }
    TFFoto& createAndShow(TFFotoEnvironment environment = patientEnvironment()) {
        TFFoto& w = create(std::move(environment));
        w.show();
        return w;
    }
    // Waits until `count` more frames have been stored in the ring.
    bool waitForStoredFrames(int count, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        const int target = window->contador_fotos + count;
        return pumpUntil([&] { return window->contador_fotos >= target; }, deadline);
    }
    QString workPath(const QString& relative = {}) const { return relative.isEmpty() ? work_.path() : work_.filePath(relative); }

    std::unique_ptr<TFimagen> viewer;
    std::unique_ptr<TFFoto> window;

private:
    QTemporaryDir work_;
    QString previousDir_;
};

}  // namespace testsupport
