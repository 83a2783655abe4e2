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
