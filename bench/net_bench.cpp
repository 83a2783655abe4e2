// The trigger listener's speed: the line reader alone, lines read per second over a
// loopback connection, and the time from a line's sending to its hand-over running on
// the main thread.

#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/net/line_reader.h"
#include "platform/net/tcp_server.h"
#include "platform/core/unique_fd.h"
#include "tests/support/loopback_connect.h"

namespace {

using testsupport::connectLoopback;

const std::string kLine = "ABC123456789\r\n";

bool sendAll(int socket, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

void startOnFreePort(net::TIdTCPServer& server) {
    server.setDefaultPort(0);
    server.setActive(true);
}

void BM_LineReader(benchmark::State& state) {
    std::string block;
    for (int i = 0; i < 1000; ++i) block += kLine;
    for (auto _ : state) {
        net::LineReader reader;
        reader.append(block);
        int lines = 0;
        while (auto line = reader.takeLine()) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_LineReader);

// Lines read by a connection's thread, without hand-over: the reading side's ceiling.
void BM_LoopbackLinesRead(benchmark::State& state) {
    constexpr int kBatch = 1000;
    std::mutex lock;
    std::condition_variable counted;
    long lines = 0;  // guarded by lock
    net::TIdTCPServer server;
    server.OnExecute = [&](net::TIdContext& context) {
        context.IOHandler().ReadLn();
        {
            std::lock_guard guard(lock);
            ++lines;
        }
        counted.notify_all();
    };
    startOnFreePort(server);
    const core::UniqueFd client = connectLoopback(server.boundPorts().front());
    std::string batch;
    for (int i = 0; i < kBatch; ++i) batch += kLine;
    long expected = 0;
    for (auto _ : state) {
        if (!sendAll(client.get(), batch)) {
            state.SkipWithError("send failed");
            break;
        }
        expected += kBatch;
        std::unique_lock guard(lock);
        counted.wait(guard, [&] { return lines >= expected; });
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LoopbackLinesRead)->UseRealTime();

// One line at a time through the whole path: sent, read, handed to the main thread
// (asleep in its event loop), run there. Time per iteration is the latency.
void BM_LineToMainThread(benchmark::State& state) {
    std::atomic<long> handled{0};
    net::TIdTCPServer server;
    server.OnExecute = [&](net::TIdContext& context) {
        context.IOHandler().ReadLn();
        context.synchronize([&] { ++handled; });
    };
    startOnFreePort(server);
    const core::UniqueFd client = connectLoopback(server.boundPorts().front());
    long expected = 0;
    for (auto _ : state) {
        if (!sendAll(client.get(), "ABC\n")) {
            state.SkipWithError("send failed");
            break;
        }
        ++expected;
        while (handled < expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineToMainThread)->UseRealTime();

}  // namespace
