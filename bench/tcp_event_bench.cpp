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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/scratch_station.h"
#include "platform/net/tcp_server.h"
#include "platform/net/unique_fd.h"
#include "station/UMainCorvessa.h"
#include "tests/support/loopback_connect.h"
#include "tests/support/pump.h"

namespace {

using testsupport::connectLoopback;
using Clock = std::chrono::steady_clock;

// The scratch window, shown (so the camera runs) and listening on a port the system
// chooses.
class ListeningStation {
public:
    ListeningStation() {
        window().show();
        window().edPuerto->setText(QStringLiteral("0"));
        window().btabrirTCP->click();
    }
    TFFoto& window() { return station_.window(); }
    std::uint16_t port() {
        const auto ports = window().TCPServer->boundPorts();
        return ports.empty() ? 0 : ports.front();
    }
    // Pumps until `frames` more frames are stored, for at most `limit`.
    bool waitForFrames(int frames, std::chrono::milliseconds limit) {
        const int target = window().contador_fotos + frames;
        return testsupport::pumpUntil([&] { return window().contador_fotos >= target; }, limit);
    }

private:
    benchsupport::ScratchStation station_;
};

void BM_LineToEventStart(benchmark::State& state) {
    ListeningStation station;
    TFFoto& w = station.window();
    if (!station.waitForFrames(12, std::chrono::seconds(20))) {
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
