// Many peers at once: twenty connections each send twenty-five codes in one go; a storm
// of thousands of peers each sending one line during one event's wait; a reader under a
// low limit on open files; idle peers that would take every descriptor. Every code becomes its own event folder with twelve
// photographs, and the station still answers afterwards.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <map>
#include <thread>

#include "platform/net/open_files.h"
#include "tests/station/tcp_listener_fixture.h"
#include "tests/support/crowd.h"

namespace {

using testsupport::FailureRecorder;
using testsupport::TcpPeer;

class TcpLoad : public testsupport::TcpListenerFixture {};

constexpr int kPeers = 20;
constexpr int kCodesPerPeer = 25;

QString code(int peer, int number) { return QStringLiteral("P%1C%2").arg(peer, 2, 10, QChar(u'0')).arg(number, 2, 10, QChar(u'0')); }

TEST_F(TcpLoad, TwentyPeersWithTwentyFiveCodesEachLoseNothingAndKeepTheirOrder) {
    startStation();
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int p = 0; p < kPeers; ++p) {
        peers.push_back(std::make_unique<TcpPeer>(port));
        ASSERT_TRUE(peers.back()->connected()) << "peer " << p;
    }
    QElapsedTimer clock;
    clock.start();
    for (int p = 0; p < kPeers; ++p) {
        std::string lines;
        for (int c = 0; c < kCodesPerPeer; ++c) lines += code(p, c).toStdString() + "\r\n";
        ASSERT_TRUE(peers[static_cast<std::size_t>(p)]->send(lines)) << "peer " << p;
    }

    // Each connection's last code is handed over only after its earlier ones ended.
    const bool allHandedOver = testsupport::pumpUntil(
        [&] {
            for (int p = 0; p < kPeers; ++p)
                if (!QDir(eventFolder(code(p, kCodesPerPeer - 1))).exists()) return false;
            return true;
        },
        std::chrono::seconds(90));
    RecordProperty("load_ms", static_cast<int>(clock.elapsed()));
    ASSERT_TRUE(allHandedOver);

    std::map<QString, std::vector<QString>> handedOver;  // per peer, the codes in the order the box took them
    for (const QString& text : boxTexts())
        if (!text.isEmpty()) handedOver[text.left(3)].push_back(text);
    for (int p = 0; p < kPeers; ++p) {
        std::vector<QString> sent;
        for (int c = 0; c < kCodesPerPeer; ++c) sent.push_back(code(p, c));
        EXPECT_EQ(handedOver[code(p, 0).left(3)], sent) << "peer " << p;
        for (const QString& each : sent)
            EXPECT_TRUE(testsupport::holdsTwelvePhotographs(eventFolder(each))) << each.toStdString();
    }
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();

    // Still answering, on a new connection and on an old one.
    TcpPeer late(port);
    ASSERT_TRUE(late.connected());
    ASSERT_TRUE(late.send("LATE\n"));
    EXPECT_TRUE(waitForEvent(QStringLiteral("LATE")));
    ASSERT_TRUE(peers.front()->send("AGAIN\n"));
    EXPECT_TRUE(waitForEvent(QStringLiteral("AGAIN")));
}

// Each line handed over during an event's wait runs its event nested in that wait; a
// crowd must not nest them until the main thread's stack runs out.
TEST_F(TcpLoad, ThousandsOfPeersEachSendingOneLineDuringOneWaitAllGetTheirPhotographs) {
    constexpr int kStorm = 3000;
    net::raiseOpenFileLimit();
    // Both ends of every connection are in this process, with room for the rest.
    const rlim_t needed = 2 * kStorm + 2 * net::kDescriptorReserve + testsupport::openDescriptors();
    if (testsupport::SoftFileLimit::current().rlim_cur < needed)
        GTEST_SKIP() << "the hard limit on open files is below the " << needed << " this test needs";
    startStation();
    auto stormCode = [](int peer) { return QStringLiteral("S%1").arg(peer, 4, 10, QChar(u'0')); };
    // Connected a few at a time, each few accepted (each has its thread) before the next:
    // a listen queue that overflows makes a peer retry its connection only a second later.
    const int threadsBefore = testsupport::threadCount();
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int p = 0; p < kStorm; ++p) {
        peers.push_back(std::make_unique<TcpPeer>(port));
        ASSERT_TRUE(peers.back()->connected()) << "peer " << p;
        if (p % 8 == 7) {
            ASSERT_TRUE(testsupport::pumpUntil([&] { return testsupport::threadCount() > threadsBefore + p; }))
                << "peer " << p;
        }
    }

    // The first line starts the event; the others are sent from a thread of their own
    // once it waits, since the main thread is then inside the wait. Each line's run
    // starts by putting its code into the box: there the main thread's stack is as deep
    // as that run's nesting.
    std::atomic<bool> waiting{false};
    const auto* const stackTop = static_cast<const char*>(__builtin_frame_address(0));
    const char* deepest = stackTop;
    QObject::connect(window->edObra, &QLineEdit::textChanged, window->edObra, [&](const QString& text) {
        if (text == stormCode(0)) waiting = true;
        deepest = std::min(deepest, static_cast<const char*>(__builtin_frame_address(0)));
    });
    std::atomic<int> sent{0};
    std::jthread storm([&](std::stop_token stop) {
        while (!waiting && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int p = 1; p < kStorm && !stop.stop_requested(); ++p)
            if (peers[static_cast<std::size_t>(p)]->send(stormCode(p).toStdString() + "\n")) ++sent;
    });
    ASSERT_TRUE(peers.front()->send(stormCode(0).toStdString() + "\n"));

    // The codes finish in no particular order; each is looked for until it has its folder.
    std::vector<QString> pending;
    for (int p = 0; p < kStorm; ++p) pending.push_back(stormCode(p));
    const bool allWritten = testsupport::pumpUntil(
        [&] {
            std::erase_if(pending, [&](const QString& code) {
                return QFileInfo::exists(eventFolder(code) + QStringLiteral("/ev12.jpg"));
            });
            return pending.empty();
        },
        std::chrono::seconds(400));
    storm.request_stop();
    storm.join();
    ASSERT_EQ(sent, kStorm - 1);
    ASSERT_TRUE(allWritten) << pending.size() << " codes without photographs, the first " << pending.front().toStdString();
    for (int p = 0; p < kStorm; ++p)
        EXPECT_TRUE(testsupport::holdsTwelvePhotographs(eventFolder(stormCode(p)))) << stormCode(p).toStdString();
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
    // Thousands of nested runs take megabytes; a bounded few, tens of kilobytes.
    EXPECT_LT(stackTop - deepest, 1 << 20) << "bytes of the main thread's stack taken by nested runs";

    ASSERT_TRUE(peers.back()->send("AFTER\n"));
    EXPECT_TRUE(waitForEvent(QStringLiteral("AFTER")));
}

// A limit on open files that leaves the station fewer free descriptors than the full
// reserve: once "Abrir TCP" says the station listens, a reader is accepted and its
// line becomes an event.
TEST_F(TcpLoad, UnderALowLimitOnOpenFilesAReaderIsAcceptedAndItsLineBecomesAnEvent) {
    TFFoto& w = startStation();
    for (const rlim_t free : {24, 60}) {
        SCOPED_TRACE(free);
        // The listener, started again under the lowered limit, counts what it leaves.
        testsupport::SoftFileLimit lowered(testsupport::openDescriptors() + free);
        ASSERT_TRUE(lowered.set());
        w.btabrirTCP->click();
        ASSERT_TRUE(w.TCPServer->Active());
        EXPECT_EQ(w.lTCP->text(), QStringLiteral("Escucha en el puerto %1").arg(port));
        TcpPeer reader(port);
        ASSERT_TRUE(reader.connected());
        const QString connected = QStringLiteral("Conectado en:127.0.0.1:%1").arg(reader.localPort());
        EXPECT_TRUE(testsupport::pumpUntil([&] { return w.lTCP->text() == connected; })) << "not accepted";
        const QString code = QStringLiteral("READER%1").arg(free);
        ASSERT_TRUE(reader.send(code.toStdString() + "\n"));
        EXPECT_TRUE(waitForEvent(code));
        EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
    }
}

// Idle peers that would take every descriptor are held back in the listen queue, so a
// connected reader's event still writes its photographs; once some peers leave, those
// waiting are accepted.
TEST_F(TcpLoad, IdlePeersLeaveAnEventItsDescriptorsAndAreAcceptedOnceOthersLeave) {
    TFFoto& w = startStation();
    // The listener counts what is free when it starts: started again under the lowered limit.
    testsupport::SoftFileLimit lowered(testsupport::openDescriptors() + 300);
    ASSERT_TRUE(lowered.set());
    w.btabrirTCP->click();
    ASSERT_TRUE(w.TCPServer->Active());
    TcpPeer reader(port);
    ASSERT_TRUE(reader.connected());

    testsupport::PeerCrowd idle;
    auto connectText = [&](int peer) {
        return QStringLiteral("Conectado en:127.0.0.1:%1").arg(idle.localPort(static_cast<std::size_t>(peer)));
    };
    int peers = 0;
    ASSERT_TRUE(testsupport::fillUntilWaiting(
        idle, port, [](int) { return std::string(); }, [&](int peer) { return w.lTCP->text() == connectText(peer); },
        10, 300, &peers));

    // One more peer queues behind the waiting ones with a line: its event shows that the
    // whole queue was accepted. (The status line cannot: connection threads announce
    // themselves in no fixed order.)
    ASSERT_TRUE(idle.add(port, "LAST\n"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return idle.sendWhereConnected() == idle.size(); }));

    ASSERT_TRUE(reader.send("READER\n"));
    EXPECT_TRUE(waitForEvent(QStringLiteral("READER")));
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();

    for (std::size_t i = 0; i < 20; ++i) idle.close(i);
    EXPECT_TRUE(waitForEvent(QStringLiteral("LAST"))) << "the peers waiting in the listen queue were not accepted";
    idle.clear();
}

}  // namespace
