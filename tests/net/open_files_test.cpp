// Open-file descriptors: the limit raised at start-up, the count of free ones, and the
// reserve the listener leaves free however many peers connect.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "platform/net/open_files.h"
#include "platform/net/tcp_server.h"
#include "platform/core/unique_fd.h"
#include "tests/support/crowd.h"
#include "tests/support/free_port.h"
#include "tests/support/pump.h"
#include "tests/support/tcp_peer.h"

namespace {

using testsupport::openDescriptors;
using testsupport::pumpUntil;
using testsupport::SoftFileLimit;

TEST(OpenFiles, TheSoftLimitIsRaisedToTheHardOne) {
    const rlim_t hard = SoftFileLimit::current().rlim_max;
    SoftFileLimit lowered(openDescriptors() + 100);
    ASSERT_TRUE(lowered.set());
    ASSERT_LT(SoftFileLimit::current().rlim_cur, hard);
    EXPECT_TRUE(net::raiseOpenFileLimit());
    EXPECT_EQ(SoftFileLimit::current().rlim_cur, hard);
}

TEST(OpenFiles, FreeDescriptorsAreTheSoftLimitLessWhatIsOpen) {
    SoftFileLimit lowered(openDescriptors() + 100);
    ASSERT_TRUE(lowered.set());
    EXPECT_EQ(net::freeDescriptors(), 100u);
    std::vector<core::UniqueFd> files;
    for (int i = 0; i < 10; ++i) files.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(net::freeDescriptors(), 90u);
    for (int i = 0; i < 90; ++i) files.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(files.back().valid());
    EXPECT_EQ(net::freeDescriptors(), 0u) << "none left, not even for the count";
}

// A limit that leaves fewer descriptors free than the full reserve still lets a reader
// in: the listener then keeps back only part of what is free. Readers that come one
// after another are each let in: those that left hold nothing back. (A few descriptors
// stay free beside the reader for the sanitizer runtimes, which open pipes to check
// memory.)
TEST(OpenFiles, UnderALimitLeavingLessThanTheReserveFreeAReaderIsServed) {
    auto lineServer = [](net::TIdTCPServer& server, QStringList& lines) {
        server.OnExecute = [&](net::TIdContext& context) {
            const QString line = context.IOHandler().ReadLn();
            context.synchronize([&, line] { lines.append(line); });
        };
        server.setDefaultPort(testsupport::freeLoopbackPort());
    };
    // What an active server holds itself (listening sockets, wake-up pipe): the limit is
    // lowered before the server starts, so that its first count already meets it.
    std::size_t held = 0;
    {
        net::TIdTCPServer server;
        QStringList lines;
        lineServer(server, lines);
        const std::size_t before = openDescriptors();
        server.setActive(true);
        held = openDescriptors() - before;
    }
    for (const std::size_t free : {8u, 16u, 40u}) {
        SCOPED_TRACE(free);
        // The reader's own end takes one of them.
        SoftFileLimit lowered(openDescriptors() + held + free);
        ASSERT_TRUE(lowered.set());
        net::TIdTCPServer server;
        QStringList lines;  // main thread
        lineServer(server, lines);
        server.setActive(true);
        ASSERT_TRUE(server.Active());
        for (std::size_t i = 0; i < 2 * free; ++i) {
            const QString line = QStringLiteral("READER %1").arg(i);
            testsupport::TcpPeer reader(server.boundPorts().front());
            ASSERT_TRUE(reader.connected()) << line.toStdString();
            ASSERT_TRUE(reader.send(line.toStdString() + "\n"));
            ASSERT_TRUE(pumpUntil([&] { return lines.contains(line); })) << line.toStdString();
        }
    }
}

TEST(OpenFiles, AcceptingLeavesTheReserveFreeAndResumesWhenPeersLeave) {
    SoftFileLimit lowered(openDescriptors() + 300);
    ASSERT_TRUE(lowered.set());
    net::TIdTCPServer server;
    QStringList lines;  // main thread
    server.OnExecute = [&](net::TIdContext& context) {
        const QString line = context.IOHandler().ReadLn();
        context.synchronize([&, line] { lines.append(line); });
    };
    server.setDefaultPort(testsupport::freeLoopbackPort());
    server.setActive(true);
    const std::uint16_t port = server.boundPorts().front();

    // Each peer holds two descriptors of this process: its own end and the server's.
    testsupport::PeerCrowd crowd;
    auto line = [](int peer) { return QStringLiteral("peer %1").arg(peer); };
    constexpr int kWaiting = 10;
    int peers = 0;
    ASSERT_TRUE(testsupport::fillUntilWaiting(
        crowd, port, [&](int peer) { return line(peer).toStdString() + "\n"; },
        [&](int peer) { return lines.contains(line(peer)); }, kWaiting, 300, &peers));

    // What an event writes still finds its descriptors.
    std::vector<core::UniqueFd> files;
    for (std::size_t i = 0; i < net::kDescriptorReserve / 2; ++i) {
        files.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(files.back().valid()) << "file " << i << " of the reserve";
    }
    files.clear();

    // Peers that leave make room: those waiting are accepted and served.
    for (std::size_t i = 0; i < 20; ++i) crowd.close(i);
    EXPECT_TRUE(pumpUntil([&] {
        for (int i = peers - kWaiting; i < peers; ++i)
            if (!lines.contains(line(i))) return false;
        return true;
    }));
    crowd.clear();
}

}  // namespace
