#pragma once
// A real main window for benchmarks, created (not shown) in a temporary working folder
// with its own settings file and an "Eventos" folder; the previous folder comes back
// when it goes. Main thread only.
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "station/UMainCorvessa.h"
#include "station/imagen.h"

namespace benchsupport {

class ScratchStation {
public:
    ScratchStation() : previous_(QDir::currentPath()) {
        QDir::setCurrent(dir_.path());
        QDir().mkdir(QStringLiteral("Eventos"));
        TFFotoEnvironment env;
        env.settingsPath = dir_.filePath(QStringLiteral("Pelvadra.ini"));
        window_ = std::make_unique<TFFoto>(&viewer_, env);
    }
    ~ScratchStation() {
        window_.reset();
        QDir::setCurrent(previous_);
    }
    ScratchStation(const ScratchStation&) = delete;
    ScratchStation& operator=(const ScratchStation&) = delete;
    TFFoto& window() { return *window_; }

private:
    QTemporaryDir dir_;
    QString previous_;
    TFimagen viewer_;
    std::unique_ptr<TFFoto> window_;
};

// The virtual camera's frame rate while it lives: the camera reads it from the
// environment when a capture opens, and another benchmark in this binary may have set
// it for its own needs; the previous value comes back afterwards.
class VirtualCameraRate {
public:
    explicit VirtualCameraRate(int fps) : previous_(qgetenv("LUMBRANO_VCAM_FPS")) {
        qputenv("LUMBRANO_VCAM_FPS", QByteArray::number(fps));
    }
    ~VirtualCameraRate() {
        if (previous_.isNull()) qunsetenv("LUMBRANO_VCAM_FPS");
        else qputenv("LUMBRANO_VCAM_FPS", previous_);
    }
    VirtualCameraRate(const VirtualCameraRate&) = delete;
    VirtualCameraRate& operator=(const VirtualCameraRate&) = delete;

private:
    QByteArray previous_;
};

}  // namespace benchsupport
