// Many peers at once: twenty connections each send twenty-five codes in one go. Every
// code becomes its own event folder with twelve photographs, each connection's codes
// reach the code box in the order sent, and the station still answers afterwards.
#include <QDir>
#include <QElapsedTimer>
#include <map>

#include "tests/station/tcp_listener_fixture.h"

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

}  // namespace
