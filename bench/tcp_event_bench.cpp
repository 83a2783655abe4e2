// The station's trigger listener, end to end in one process: the real main window with
// the virtual camera running and its listener started, a peer on loopback. Measured is
// the time from a line's sending to the moment the code box holds it on the main thread,
// which is where the event begins; the event itself (six frames, twelve photographs)
// runs between iterations and is not counted.
//
// Needs GST_PLUGIN_PATH to reach the virtual camera plugin (<build>/plugins/vcam);
// without a camera it reports an error and is skipped.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/net/tcp_server.h"
#include "platform/net/unique_fd.h"
#include "station/UMainCorvessa.h"
#include "station/imagen.h"
#include "tests/support/loopback_connect.h"

namespace {

using testsupport::connectLoopback;
using Clock = std::chrono::steady_clock;

// The window in a scratch working folder, shown (so the camera runs) and listening on
// a port the system chooses.
class ListeningStation {
public:
    ListeningStation() : previous_(QDir::currentPath()) {
        QDir::setCurrent(dir_.path());
        TFFotoEnvironment env;
        env.settingsPath = dir_.filePath(QStringLiteral("Pelvadra.ini"));
        window_ = std::make_unique<TFFoto>(&viewer_, env);
        window_->show();
        window_->edPuerto->setText(QStringLiteral("0"));
        window_->btabrirTCP->click();
    }
    ~ListeningStation() {
        window_.reset();
        QDir::setCurrent(previous_);
    }
    TFFoto& window() { return *window_; }
    std::uint16_t port() const {
        const auto ports = window_->TCPServer->boundPorts();
        return ports.empty() ? 0 : ports.front();
    }
    // Pumps until `frames` more frames are stored, for at most `limitMs`.
    bool waitForFrames(int frames, int limitMs) {
        const int target = window_->contador_fotos + frames;
        QElapsedTimer clock;
        clock.start();
        while (window_->contador_fotos < target && clock.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return window_->contador_fotos >= target;
    }

private:
    QTemporaryDir dir_;
    QString previous_;
    TFimagen viewer_;
    std::unique_ptr<TFFoto> window_;
};

void BM_LineToEventStart(benchmark::State& state) {
    ListeningStation station;
    TFFoto& w = station.window();
    if (!station.waitForFrames(12, 20000)) {
        state.SkipWithError("no frames from a camera (is GST_PLUGIN_PATH set to the virtual camera?)");
        return;
    }
    const net::UniqueFd peer = connectLoopback(station.port());
    if (!peer.valid()) {
        state.SkipWithError("the listener did not accept a connection");
        return;
    }

    QString expected;
    Clock::time_point sent;
    Clock::time_point taken;
    bool took = false;
    QObject::connect(w.edObra, &QLineEdit::textChanged, w.edObra, [&](const QString& text) {
        if (took || text != expected) return;
        taken = Clock::now();
        took = true;
    });

    std::vector<double> latenciesUs;
    int number = 0;
    for (auto _ : state) {
        expected = QStringLiteral("B%1").arg(number++);
        const std::string line = expected.toStdString() + "\n";
        took = false;
        sent = Clock::now();
        if (::send(peer.get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
            state.SkipWithError("send failed");
            break;
        }
        // The hand-over runs the whole event inside one of these dispatches.
        QElapsedTimer waited;
        waited.start();
        while ((!took || !w.edObra->text().isEmpty()) && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (!took || !w.edObra->text().isEmpty()) {
            state.SkipWithError("the line's event did not end");
            break;
        }
        const double seconds = std::chrono::duration<double>(taken - sent).count();
        state.SetIterationTime(seconds);
        latenciesUs.push_back(seconds * 1e6);
    }
    if (!latenciesUs.empty()) {
        std::sort(latenciesUs.begin(), latenciesUs.end());
        const auto at = [&](double share) { return latenciesUs[static_cast<std::size_t>(share * static_cast<double>(latenciesUs.size() - 1))]; };
        state.counters["median_us"] = at(0.5);
        state.counters["p90_us"] = at(0.9);
        state.counters["max_us"] = latenciesUs.back();
    }
}
BENCHMARK(BM_LineToEventStart)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

}  // namespace
