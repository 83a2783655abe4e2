// Lines from real peers over loopback become events on the running station: the code
// box takes the line, the event writes its twelve photographs, the box is emptied and
// Timer3 started; one connection's lines are taken one event at a time.
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include "platform/ui/led.h"
#include "station/event_folder.h"
#include "tests/station/tcp_listener_fixture.h"

namespace {

using testsupport::FailureRecorder;
using testsupport::holdsTwelvePhotographs;
using testsupport::TcpPeer;

class TcpTrigger : public testsupport::TcpListenerFixture {};

QString connectText(const QString& address, std::uint16_t port) {
    return QStringLiteral("Conectado en:") + address + u':' + QString::number(port);
}

TEST_F(TcpTrigger, ALineBecomesAnEventAndTheBoxIsEmptiedWithTimer3Started) {
    TFFoto& w = startStation();
    TcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send("ABC\r\n"));

    ASSERT_TRUE(waitForEvent(QStringLiteral("ABC")));
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
    ASSERT_EQ(boxTexts(), (std::vector<QString>{QStringLiteral("ABC"), QString()}));
    EXPECT_TRUE(boxChanges.back().timer3Running) << "Timer3 is started before the box is emptied";
    EXPECT_TRUE(w.edObra->text().isEmpty());
    EXPECT_EQ(QDir(eventFolder(QStringLiteral("ABC"))).entryList(QDir::Files).size(), 12);
}

TEST_F(TcpTrigger, AnEmptyLineOnlyEmptiesTheBox) {
    TFFoto& w = startStation();
    ASSERT_TRUE(waitTimer3Idle());
    TcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    for (const char* line : {"\n", "\r\n"}) {
        SCOPED_TRACE(QByteArray(line).toPercentEncoding().toStdString());
        w.edObra->setText(QStringLiteral("TYPED"));  // typed by the operator, no Enter yet
        boxChanges.clear();
        ASSERT_TRUE(peer.send(line));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return w.edObra->text().isEmpty(); }));
        EXPECT_EQ(boxTexts(), std::vector<QString>{QString()});
        EXPECT_FALSE(w.Timer3->enabled());
    }
    // Still served: the next code is an event.
    ASSERT_TRUE(peer.send("NEXT\n"));
    ASSERT_TRUE(waitForEvent(QStringLiteral("NEXT")));
    EXPECT_FALSE(QDir(eventFolder(QStringLiteral("TYPED"))).exists());
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
}

TEST_F(TcpTrigger, TwoLinesInOnePacketAreTwoEventsOneAfterTheOther) {
    startStation();
    bool firstEndedWhenSecondCame = false;
    QObject::connect(window->edObra, &QLineEdit::textChanged, window->edObra, [&](const QString& text) {
        if (text == QStringLiteral("L2")) firstEndedWhenSecondCame = holdsTwelvePhotographs(eventFolder(QStringLiteral("L1")));
    });
    TcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send("L1\nL2\n"));

    ASSERT_TRUE(waitForEvent(QStringLiteral("L2")));
    EXPECT_TRUE(holdsTwelvePhotographs(eventFolder(QStringLiteral("L1"))));
    // Had the second line been read during the first event's wait, it would have joined
    // that event and the box would have read L2 before being emptied.
    EXPECT_EQ(boxTexts(), (std::vector<QString>{QStringLiteral("L1"), QString(), QStringLiteral("L2"), QString()}));
    EXPECT_TRUE(firstEndedWhenSecondCame);
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
}

TEST_F(TcpTrigger, TheStatusShowsTheLastPeerToConnectAndKeepsItWhenPeersLeave) {
    TFFoto& w = startStation();
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TcpPeer>(port));
        ASSERT_TRUE(peers.back()->connected());
        const QString expected = connectText(QStringLiteral("127.0.0.1"), peers.back()->localPort());
        EXPECT_TRUE(testsupport::pumpUntil([&] { return w.lTCP->text() == expected; })) << w.lTCP->text().toStdString();
    }
    const QString last = w.lTCP->text();
    peers.back()->close();
    peers.front()->close();
    // Every peer still connected is served.
    ASSERT_TRUE(peers[1]->send("MIDDLE\n"));
    ASSERT_TRUE(waitForEvent(QStringLiteral("MIDDLE")));
    EXPECT_EQ(w.lTCP->text(), last);

    // A peer on IPv6, where the system has it: the address in brackets before the port.
    TcpPeer v6(port, AF_INET6);
    if (v6.connected()) {
        const QString expected = connectText(QStringLiteral("[::1]"), v6.localPort());
        EXPECT_TRUE(testsupport::pumpUntil([&] { return w.lTCP->text() == expected; })) << w.lTCP->text().toStdString();
    }
}

TEST_F(TcpTrigger, AFailedEventEndsItsConnectionSilentlyAndKeepsTheLineInTheBox) {
    TFFoto& w = startStation();
    ASSERT_TRUE(waitTimer3Idle());
    // A folder where the first photograph should go makes the event fail.
    ASSERT_TRUE(QDir().mkpath(eventFolder(QStringLiteral("FAIL")) + QStringLiteral("/ev1.jpg")));
    TcpPeer other(port);
    TcpPeer peer(port);
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send("FAIL\nNOT READ\n"));

    ASSERT_TRUE(peer.waitClosedByServer());
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
    EXPECT_EQ(w.edObra->text(), QStringLiteral("FAIL"));
    EXPECT_FALSE(w.Timer3->enabled());
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("FAIL")});
    EXPECT_FALSE(QDir(eventFolder(QStringLiteral("NOT READ"))).exists()) << "the connection ended at the failure";

    // The other connections go on.
    ASSERT_TRUE(other.send("AFTER\n"));
    ASSERT_TRUE(waitForEvent(QStringLiteral("AFTER")));
    EXPECT_TRUE(w.edObra->text().isEmpty());
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
}

TEST_F(TcpTrigger, AbrirTcpDuringAnEventsWaitReturnsWithoutLeavingTheConnectionsThread) {
    TFFoto& w = startStation();
    const QSet<QString> threadsBefore = testsupport::unnamedThreadIds();
    TcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return w.lTCP->text().startsWith(QStringLiteral("Conectado en:")); }));

    // The button is pressed as soon as the event waits for its frames: the press is
    // queued when the box takes the line and runs in the wait's first dispatch.
    struct Press {
        bool done = false;
        bool duringWait = false;
        qint64 elapsedMs = 0;
        QSet<QString> connectionThreads;  // started since the peer came, still there at the press
        QSet<QString> leftRunning;        // of those, still listed once the press returned
    } press;
    QObject::connect(w.edObra, &QLineEdit::textChanged, w.edObra, [&](const QString& text) {
        if (text != QStringLiteral("WAIT")) return;
        QTimer::singleShot(0, w.edObra, [&] {
            press.duringWait = w.en_evento;
            press.connectionThreads = testsupport::unnamedThreadIds() - threadsBefore;
            QElapsedTimer clock;
            clock.start();
            w.btabrirTCP->click();
            press.elapsedMs = clock.elapsed();
            press.leftRunning = press.connectionThreads & testsupport::unnamedThreadIds();
            press.done = true;
        });
    });
    ASSERT_TRUE(peer.send("WAIT\nNEVER\n"));

    ASSERT_TRUE(waitForEvent(QStringLiteral("WAIT")));
    ASSERT_TRUE(press.done);
    EXPECT_TRUE(press.duringWait);
    RecordProperty("stop_during_wait_ms", static_cast<int>(press.elapsedMs));
    EXPECT_FALSE(press.connectionThreads.isEmpty()) << "the connection has a thread of its own";
    // A joined thread's entry in /proc can outlast the join by a moment (the kernel wakes
    // the joiner before it takes the thread down), so its going is waited for, briefly.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return (press.leftRunning & testsupport::unnamedThreadIds()).isEmpty(); },
                                       std::chrono::seconds(2)))
        << "the connection's thread was joined by the stop";
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();

    // The event under way finished; the line behind it went with its connection.
    EXPECT_TRUE(peer.waitClosedByServer());
    EXPECT_FALSE(QDir(eventFolder(QStringLiteral("NEVER"))).exists());
    EXPECT_TRUE(w.TCPServer->Active()) << "the button started the listener again";
    EXPECT_TRUE(w.lREd->value());
    TcpPeer again(port);
    ASSERT_TRUE(again.send("AGAIN\n"));
    EXPECT_TRUE(waitForEvent(QStringLiteral("AGAIN")));
}

TEST_F(TcpTrigger, CodesThatWouldShareAFolderOrNameNoneEachGetTwelvePhotographsInTheirOwn) {
    TFFoto& w = startStation();
    const std::string lines[] = {"A/B", "A_B", "A\\B", ".", "..", "/", "_", "A\x80" "B", std::string(256, 'L'),
                                 std::string(16384, 'L'), "NO READ"};
    TcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    for (const std::string& line : lines) ASSERT_TRUE(peer.send(line + "\n"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return QDir(eventFolder(QStringLiteral("NO READ"))).exists(); },
                                       std::chrono::seconds(60)));
    // A long code typed into the box, two bytes a character.
    const QString typed = QStringLiteral("ñ").repeated(200);
    w.edObra->setText(typed);
    w.edObraKeyUp(w.edObra, 13, Qt::NoModifier);

    QStringList expected{QStringLiteral("NO READ"), safeFolderName(typed)};
    for (const std::string& line : lines) {
        if (line == "NO READ") continue;
        // The line reader takes bytes above 0x7F as U+FFFD.
        QString code;
        for (const unsigned char byte : line) code += byte < 0x80 ? QChar(byte) : QChar(0xFFFD);
        expected << safeFolderName(code);
    }
    QStringList folders = QDir(workPath(QStringLiteral("Eventos"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList stamped = folders.filter(QRegularExpression(QStringLiteral("^NO READ-\\d{8}-\\d\\d-01$")));
    ASSERT_EQ(stamped.size(), 1) << folders.join(u'|').toStdString();
    folders.removeOne(stamped.front());
    folders.sort();
    expected.sort();
    EXPECT_EQ(folders.join(u'|').toStdString(), expected.join(u'|').toStdString()) << "one folder a code, and nothing else";
    for (const QString& folder : expected) {
        if (folder == QStringLiteral("NO READ")) continue;
        EXPECT_TRUE(holdsTwelvePhotographs(eventFolder(folder))) << folder.left(40).toStdString();
    }
    EXPECT_TRUE(holdsTwelvePhotographs(eventFolder(stamped.front())));
    EXPECT_TRUE(QDir(eventFolder(QStringLiteral("NO READ"))).isEmpty());
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
}

}  // namespace
