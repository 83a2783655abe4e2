// The TCP server through real loopback connections: the wire format, the order of
// hand-overs, binding, and stops that must not wait on the main thread.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/tcp_server.h"
#include "platform/core/unique_fd.h"
#include "tests/support/failure_recorder.h"
#include "tests/support/free_port.h"
#include "tests/support/pump.h"
#include "tests/support/tcp_peer.h"

namespace {

using testsupport::TcpPeer;
using testsupport::pumpUntil;

// These are the what() texts of the server's exceptions, compared verbatim. kClosed is for a peer
// that half-closed, kTooLong for a line over the limit, and kCouldNotBind for a port already
// taken.
const char* const kClosed = "Connection Closed Gracefully.";
const char* const kTooLong = "Max line length exceeded.";
const char* const kCouldNotBind = "Could not bind socket. Address and port are already in use.";

// A server whose connections read a line and hand it to the main thread, as the station
// does, and which records what reached the main thread and why each connection ended.
class RecordingServer {
public:
    // OnConnect hands its text over with notify and OnExecute with synchronize. The lists connects
    // and lines are touched only inside those hand-overs, which run on the main thread, so they
    // need no lock.
    RecordingServer() {
        server.OnConnect = [this](net::TIdContext& context) {
            const QString text = context.PeerIP() + ":" + QString::number(context.PeerPort());
            context.notify([this, text] { connects.append(text); });
        };
        server.OnExecute = [this](net::TIdContext& context) {
            try {
                const QString line = context.IOHandler().ReadLn();
                context.synchronize([this, line] {
                    lines.append(line);
                    if (onLine) onLine(line);
                });
            } catch (const std::exception& e) {
                std::lock_guard guard(lock_);
                ends_.emplace_back(e.what());
                throw;
            }
        };
    }

    // The connections record into this object's fields: they end before the fields go.
    ~RecordingServer() { server.setActive(false); }

    // Returns the first port the server actually bound, so callers connect to what was bound
    // rather than to what was requested.
    std::uint16_t start(std::uint16_t port = testsupport::freeLoopbackPort()) {
        server.setDefaultPort(port);
        server.setActive(true);
        return server.boundPorts().front();
    }

    // Returns a copy taken under the lock, so the test thread can compare it while connection
    // threads may still append.
    QStringList ends() const {
        std::lock_guard guard(lock_);
        QStringList copy;
        for (const std::string& end : ends_) copy.append(QString::fromStdString(end));
        return copy;
    }

    net::TIdTCPServer server;
    QStringList lines;                           // main thread
    QStringList connects;                        // main thread: "address:port" of each peer
    std::function<void(const QString&)> onLine;  // main thread, after a line is recorded

private:
    mutable std::mutex lock_;
    std::vector<std::string> ends_;  // guarded by lock_: why each connection ended, in order
};

// One wire case: the bytes the peer sends before half-closing, the lines expected on the main
// thread, and the exception text that must end the connection.
struct WireRow {
    const char* name;
    std::string bytes;
    QStringList lines;
    const char* end;
};

TEST(TcpServer, WireFormatOverLoopback) {
    // A line of exactly 16384 bytes plus LF is accepted. The same bytes with CR before the LF, or
    // with one byte more, end as too long, so a CR counts toward the limit.
    const std::string limit(16384, 'x');
    const std::vector<WireRow> rows = {
        {"cr lf", "ABC\r\n", {"ABC"}, kClosed},
        {"lf", "ABC\n", {"ABC"}, kClosed},
        {"cr cr lf keeps one cr", "ABC\r\r\n", {"ABC\r"}, kClosed},
        {"lf alone", "\n", {""}, kClosed},
        {"cr lf alone", "\r\n", {""}, kClosed},
        {"bytes 0xC3 0x91", "\xC3\x91\n", {QString(2, QChar(0xFFFD))}, kClosed},
        {"16384 bytes accepted", limit + "\n", {QString(16384, QChar('x'))}, kClosed},
        {"16384 bytes and a cr", limit + "\r\n", {}, kTooLong},
        {"16385 bytes", limit + "x\n", {}, kTooLong},
        {"code without lf, then close", "ABC", {}, kClosed},
        {"20000 bytes without lf", std::string(20000, 'y'), {}, kTooLong},
        {"nothing read after a too-long line", "A\n" + limit + "x\nB\n", {"A"}, kTooLong},
    };
    // One server serves every row in turn. Ends accumulate across rows, so after row i the list
    // holds i + 1 entries, while lines is cleared before each row.
    RecordingServer server;
    const std::uint16_t port = server.start();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WireRow& row = rows[i];
        SCOPED_TRACE(row.name);
        server.lines.clear();
        TcpPeer client(port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(row.bytes));
        // Half-closing lets the server read to end of stream, which is how rows without a final
        // LF, such as "ABC", end as closed with no line.
        client.shutdownWrite();
        ASSERT_TRUE(pumpUntil([&] { return server.ends().size() == static_cast<qsizetype>(i + 1); }));
        EXPECT_EQ(server.lines, row.lines);
        EXPECT_EQ(server.ends().last(), row.end);
        // The server must also close its own side, not merely stop reading.
        EXPECT_TRUE(client.waitClosedByServer());
    }
}

TEST(TcpServer, LinesOfOnePacketAreHandedOverOneAtATime) {
    std::mutex lock;
    QStringList log;  // guarded by lock
    auto note = [&](const QString& entry) {
        std::lock_guard guard(lock);
        log.append(entry);
    };
    net::TIdTCPServer server;  // declared after what its connections touch, so it stops first
    server.OnExecute = [&](net::TIdContext& context) {
        const QString line = context.IOHandler().ReadLn();
        note("read " + line);
        // Both lines arrive in one packet. The 30 ms pump inside the hand-over gives a hand-over
        // for B the chance to nest, and the expected log shows that B is not even read until A's
        // synchronize has returned.
        context.synchronize([&, line] {
            note("begin " + line);
            testsupport::pumpFor(std::chrono::milliseconds(30));  // room for a second hand-over to slip in
            note("end " + line);
        });
        note("returned " + line);
    };
    server.setDefaultPort(testsupport::freeLoopbackPort());
    server.setActive(true);
    TcpPeer client(server.boundPorts().front());
    ASSERT_TRUE(client.send("A\nB\n"));
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard guard(lock);
        // Eight entries are four per line: read, begin, end and returned.
        return log.size() >= 8;
    }));
    std::lock_guard guard(lock);
    EXPECT_EQ(log, QStringList({"read A", "begin A", "end A", "returned A", "read B", "begin B", "end B", "returned B"}));
}

TEST(TcpServer, BindFailureLeavesNothingBound) {
    struct Row {
        const char* name;
        int heldFamily;
        int otherFamily;
    };
    // Held on IPv6 only: the IPv4 socket binds first and must be let go again.
    for (const Row& row : {Row{"held on IPv4", AF_INET, AF_INET6}, Row{"held on IPv6", AF_INET6, AF_INET}}) {
        SCOPED_TRACE(row.name);
        const std::uint16_t port = testsupport::freeLoopbackPort();
        // Binds the wildcard address of one family, with IPV6_V6ONLY so an IPv6 holder leaves the
        // IPv4 port free. It returns an empty socket when bind fails, which makes it usable as the
        // probe at the end.
        auto bindAny = [port](int family) {
            core::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const int on = 1;
            if (family == AF_INET6) ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            sockaddr_storage address{};
            if (family == AF_INET6) {
                auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
                v6.sin6_family = AF_INET6;
                v6.sin6_addr = in6addr_any;
                v6.sin6_port = htons(port);
            } else {
                auto& v4 = reinterpret_cast<sockaddr_in&>(address);
                v4.sin_family = AF_INET;
                v4.sin_addr.s_addr = htonl(INADDR_ANY);
                v4.sin_port = htons(port);
            }
            const socklen_t length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
            if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) socket.reset();
            return socket;
        };
        const core::UniqueFd holder = bindAny(row.heldFamily);
        ASSERT_TRUE(holder.valid());
        ASSERT_EQ(::listen(holder.get(), 1), 0);

        net::TIdTCPServer server;
        bool afterBind = false;
        server.OnAfterBind = [&] { afterBind = true; };
        server.setDefaultPort(port);
        try {
            server.setActive(true);
            // Reached only when setActive did not throw.
            ADD_FAILURE() << "the start succeeded";
        } catch (const net::EIdSocketError& e) {
            EXPECT_STREQ(e.what(), kCouldNotBind);
        }
        EXPECT_FALSE(server.Active());
        EXPECT_FALSE(afterBind);
        EXPECT_TRUE(server.boundPorts().empty());
        // Binding the other family afterwards shows that the failed start released whatever it had
        // bound, such as the IPv4 socket in the row where IPv6 is held.
        EXPECT_TRUE(bindAny(row.otherFamily).valid()) << "a socket of the failed start is still bound";
    }
}

TEST(TcpServer, PortZeroBindsOneFreePortForBothFamilies) {
    RecordingServer server;
    server.server.setDefaultPort(0);
    server.server.setActive(true);
    const std::vector<std::uint16_t> ports = server.server.boundPorts();
    // With port 0 both families must share one picked number, and DefaultPort keeps reporting the
    // requested 0 rather than the bound port.
    ASSERT_EQ(ports.size(), 2u);  // this machine has IPv6 loopback
    EXPECT_NE(ports[0], 0);
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(server.server.DefaultPort(), 0);
    TcpPeer v4(ports[0], AF_INET);
    TcpPeer v6(ports[0], AF_INET6);
    ASSERT_TRUE(v4.send("four\n"));
    ASSERT_TRUE(v6.send("six\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() == 2; }));
    EXPECT_TRUE(server.lines.contains("four") && server.lines.contains("six"));
}

TEST(TcpServer, ServesSeveralPeersAtOnce) {
    RecordingServer server;
    const std::uint16_t port = server.start();
    std::vector<std::unique_ptr<TcpPeer>> peers;
    QStringList expectedConnects;
    for (int i = 0; i < 6; ++i) {
        // Peer 5 connects over IPv6, so exactly one expected entry starts with "::1".
        const int family = i == 5 ? AF_INET6 : AF_INET;
        peers.push_back(std::make_unique<TcpPeer>(port, family));
        ASSERT_TRUE(peers.back()->connected());
        // The server records each peer's address and port as it sees them, and these must match
        // each client's own local port.
        expectedConnects.append(QString(family == AF_INET6 ? "::1" : "127.0.0.1") + ":" +
                                QString::number(peers.back()->localPort()));
    }
    // Every peer stays connected while the others send.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(peers[i]->send("peer " + std::to_string(i) + "\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() == 6 && server.connects.size() == 6; }));
    // Each peer is served on its own thread, so arrival order is not fixed. The lists are sorted
    // before comparing.
    QStringList lines = server.lines;
    lines.sort();
    EXPECT_EQ(lines, QStringList({"peer 0", "peer 1", "peer 2", "peer 3", "peer 4", "peer 5"}));
    QStringList connects = server.connects;
    connects.sort();
    expectedConnects.sort();
    EXPECT_EQ(connects, expectedConnects);
}

TEST(TcpServer, AfterBindRunsOnTheMainThreadBeforeListening) {
    int calls = 0;
    bool onMainThread = false;
    int earlyConnectError = 0;
    RecordingServer server;
    // A connect made from inside OnAfterBind must be refused with ECONNREFUSED, showing that the
    // socket is bound but not yet listening when the hook runs on the main thread.
    server.server.OnAfterBind = [&] {
        ++calls;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        const TcpPeer early(server.server.boundPorts().front());
        earlyConnectError = early.connectError();
    };
    const std::uint16_t port = server.start();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(earlyConnectError, ECONNREFUSED);
    TcpPeer client(port);
    ASSERT_TRUE(client.send("after\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines == QStringList{"after"}; }));

    // A stop and a restart run OnAfterBind again, once per start.
    server.server.setActive(false);
    server.server.setActive(true);
    EXPECT_EQ(calls, 2);

    // A failing OnAfterBind fails the start and lets the port go.
    server.server.setActive(false);
    server.server.OnAfterBind = [] { throw std::runtime_error("label gone"); };
    // An exception from OnAfterBind passes out of setActive and leaves the server inactive. The
    // next start without a hook succeeds, so the port was given back.
    EXPECT_THROW(server.server.setActive(true), std::runtime_error);
    EXPECT_FALSE(server.server.Active());
    server.server.OnAfterBind = nullptr;
    EXPECT_NO_THROW(server.server.setActive(true));
}

TEST(TcpServer, RestartsOnTheSamePortWhileOldConnectionsLinger) {
    RecordingServer server;
    const std::uint16_t port = server.start();
    TcpPeer client(port);
    ASSERT_TRUE(client.send("one\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() == 1; }));
    server.server.setActive(false);  // the server ends the connection first: its side lingers
    EXPECT_TRUE(client.waitClosedByServer());
    client.close();
    // The restart must bind the same port while the old connection's server side still lingers.
    ASSERT_NO_THROW(server.server.setActive(true));
    EXPECT_EQ(server.server.boundPorts().front(), port);
    TcpPeer again(port);
    ASSERT_TRUE(again.send("two\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() == 2; }));
}

TEST(TcpServer, FailingEventEndsOnlyItsConnectionSilently) {
    testsupport::FailureRecorder::clear();
    RecordingServer server;
    server.onLine = [](const QString& line) {
        // The exception thrown inside the synchronized hand-over reaches OnExecute's catch on the
        // connection thread, so ends records its text. "never read" is never handed over, and the
        // failure is not passed to FailureRecorder.
        if (line == "fail") throw std::runtime_error("photos not written");
    };
    const std::uint16_t port = server.start();
    TcpPeer failing(port);
    ASSERT_TRUE(failing.send("fail\nnever read\n"));
    EXPECT_TRUE(failing.waitClosedByServer());
    EXPECT_EQ(server.ends(), QStringList{"photos not written"});
    TcpPeer other(port);
    ASSERT_TRUE(other.send("fine\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() == 2; }));
    // A second peer is still served, so only the failing connection ended.
    EXPECT_EQ(server.lines, QStringList({"fail", "fine"}));
    EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty());
}

TEST(TcpServer, FailingNotificationReachesTheFailureHandler) {
    testsupport::FailureRecorder::clear();
    RecordingServer server;
    server.server.OnConnect = [](net::TIdContext& context) {
        // A throwing notify does not end the connection. The line still arrives, and the exception
        // text goes to FailureRecorder instead of ends.
        context.notify([] { throw std::runtime_error("caption gone"); });
    };
    TcpPeer client(server.start());
    ASSERT_TRUE(client.send("still served\n"));
    ASSERT_TRUE(pumpUntil([&] { return server.lines.size() == 1; }));
    EXPECT_TRUE(pumpUntil([] { return !testsupport::FailureRecorder::messages().isEmpty(); }));
    EXPECT_EQ(testsupport::FailureRecorder::messages(), QStringList{"caption gone"});
    testsupport::FailureRecorder::clear();
}

TEST(TcpServer, StopWhileAConnectionWaitsForTheMainThread) {
    std::mutex lock;
    std::condition_variable handing;
    bool waiting = false;  // guarded by lock
    std::atomic<bool> ran{false};
    RecordingServer server;
    server.server.OnExecute = [&](net::TIdContext& context) {
        // After reading the line, the connection signals through the condition variable and then
        // blocks in synchronize. This lets the test wait for that moment without pumping, so the
        // hand-over is never taken.
        context.IOHandler().ReadLn();
        {
            std::lock_guard guard(lock);
            waiting = true;
        }
        handing.notify_all();
        context.synchronize([&] { ran = true; });
    };
    const auto threadsBefore = testsupport::threadCount();
    TcpPeer client(server.start());
    ASSERT_TRUE(client.send("A\n"));
    {
        // Wait without pumping: the main thread never takes the hand-over.
        std::unique_lock guard(lock);
        ASSERT_TRUE(handing.wait_for(guard, std::chrono::seconds(20), [&] { return waiting; }));
    }
    // The stop must return even though a connection is blocked in synchronize, and it must leave
    // no more threads than before the start.
    server.server.setActive(false);
    EXPECT_FALSE(server.server.Active());
    EXPECT_LE(testsupport::threadCount(), threadsBefore);
    // Delivering posted events after the stop checks that the stale hand-over does not run.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran) << "a hand-over not yet taken up runs after the stop";
    EXPECT_TRUE(client.waitClosedByServer());
}

TEST(TcpServer, StopFromInsideAHandOverReturns) {
    bool stopped = false;
    RecordingServer server;
    // onLine runs inside the hand-over for A, so the stop is made on the main thread while A's
    // connection thread waits for that hand-over to return. B is never handed over, and the
    // connection ends as closed.
    server.onLine = [&](const QString&) {
        server.server.setActive(false);
        stopped = true;
    };
    const auto threadsBefore = testsupport::threadCount();
    TcpPeer client(server.start());
    ASSERT_TRUE(client.send("A\nB\n"));
    ASSERT_TRUE(pumpUntil([&] { return stopped; }));
    EXPECT_FALSE(server.server.Active());
    EXPECT_LE(testsupport::threadCount(), threadsBefore);
    EXPECT_EQ(server.lines, QStringList{"A"});
    EXPECT_EQ(server.ends(), QStringList{kClosed});
    EXPECT_TRUE(client.waitClosedByServer());
}

}  // namespace
