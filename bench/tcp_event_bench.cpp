// The station's trigger listener, end to end in one process: the real main window with
// the virtual camera running and its listener started, a peer on loopback.
// - Line to event start: the time from a line's sending to the moment the code box holds
//   it on the main thread, which is where the event begins; the event itself (six
//   frames, twelve photographs) runs between iterations and is not counted.
// - Event CPU: the process's CPU use (every thread: main, capture, encoders, listener)
//   with the camera at 30 frames a second and a reading every 300 ms, against the same
//   station idle, in one run (goal: at most 25 points above idle).
//
// Needs GST_PLUGIN_PATH to reach the virtual camera plugin (<build>/plugins/vcam);
// without a camera it reports an error and is skipped.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/scratch_station.h"
#include "platform/net/tcp_server.h"
#include "platform/core/unique_fd.h"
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
    // Once the ring runs, a peer connected to the listener; otherwise the benchmark is
    // skipped with the reason and the socket returned is invalid.
    core::UniqueFd connectPeerOnceStreaming(benchmark::State& state) {
        if (!waitForFrames(kRingSlots, std::chrono::seconds(20))) {
            state.SkipWithError("no frames from a camera (is GST_PLUGIN_PATH set to the virtual camera?)");
            return {};
        }
        core::UniqueFd peer = connectLoopback(port());
        if (!peer.valid()) state.SkipWithError("the listener did not accept a connection");
        return peer;
    }

private:
    benchsupport::ScratchStation station_;
};

void BM_LineToEventStart(benchmark::State& state) {
    ListeningStation station;
    TFFoto& w = station.window();
    const core::UniqueFd peer = station.connectPeerOnceStreaming(state);
    if (!peer.valid()) return;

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

// CPU time of the whole process, in seconds.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the main thread's event loop for `seconds` the way the station's own loop does
// (sleeping when nothing is pending) and returns the process's CPU use in percent of one core.
double cpuPercentOver(double seconds) {
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (processCpuSeconds() - cpuBefore) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

void BM_EventCpuAgainstIdle(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(30);
    ListeningStation station;
    TFFoto& w = station.window();
    const core::UniqueFd peer = station.connectPeerOnceStreaming(state);
    if (!peer.valid()) return;
    constexpr double kPhaseSeconds = 10;
    for (auto _ : state) {
        const double idle = cpuPercentOver(kPhaseSeconds);
        const int storedBefore = w.contador_fotos;
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        // A reader's lines, one every 300 ms, from a thread of its own as a peer would send them.
        std::thread reader([&] {
            auto next = Clock::now();
            while (!stop) {
                const std::string line = "CPU" + std::to_string(sent + 1) + "\n";
                if (::send(peer.get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return;
                ++sent;
                next += std::chrono::milliseconds(300);
                std::this_thread::sleep_until(next);
            }
        });
        const double busy = cpuPercentOver(kPhaseSeconds);
        stop = true;
        reader.join();
        state.SetIterationTime(2 * kPhaseSeconds);
        state.counters["idle_cpu_pct"] = idle;
        state.counters["events_cpu_pct"] = busy;
        state.counters["above_idle_points"] = busy - idle;
        state.counters["goal_points"] = 25;
        state.counters["readings_sent"] = sent.load();
        state.counters["frames_stored_during_events"] = w.contador_fotos - storedBefore;
    }
}
BENCHMARK(BM_EventCpuAgainstIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
