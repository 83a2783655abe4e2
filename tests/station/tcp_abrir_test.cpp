// "Abrir TCP" pressed by the operator: the listener moves to the typed port, and each
// kind of bad input leaves it stopped with its message, the LED dark and the status
// text as it was.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "platform/net/tcp_server.h"
#include "platform/ui/led.h"
#include "tests/station/station_fixture.h"
#include "tests/support/tcp_peer.h"
#include "tests/support/free_port.h"

namespace {

using testsupport::acceptsConnections;
using testsupport::FailureRecorder;

class AbrirTcp : public testsupport::StationFixture {
protected:
    // Types `text` into the port box and presses the button.
    void abrir(const QString& text) {
        window->edPuerto->setText(text);
        window->btabrirTCP->click();
    }
    // Starts the listener through the button on a free port; returns the port.
    std::uint16_t startOnFreePort() {
        const std::uint16_t port = testsupport::freeLoopbackPort();
        abrir(QString::number(port));
        EXPECT_TRUE(window->TCPServer->Active()) << FailureRecorder::messages().join(u'\n').toStdString();
        return port;
    }
    static QString listening(std::uint16_t port) { return QStringLiteral("Escucha en el puerto %1").arg(port); }
};

TEST_F(AbrirTcp, MovesARunningListenerToTheTypedPort) {
    TFFoto& w = create();
    EXPECT_EQ(w.lTCP->text(), QStringLiteral("Escucha"));
    EXPECT_FALSE(w.lREd->value());

    const std::uint16_t first = startOnFreePort();
    EXPECT_EQ(w.lTCP->text(), listening(first));
    EXPECT_TRUE(w.lREd->value());
    EXPECT_TRUE(acceptsConnections(first));

    // A peer connected to the old port is ended by the move.
    testsupport::TcpPeer peer(first);
    ASSERT_TRUE(peer.connected());
    const std::uint16_t second = testsupport::freeLoopbackPort();
    abrir(QString::number(second));

    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
    EXPECT_TRUE(w.TCPServer->Active());
    EXPECT_EQ(w.TCPServer->DefaultPort(), second);
    EXPECT_EQ(w.lTCP->text(), listening(second));
    EXPECT_TRUE(w.lREd->value());
    EXPECT_TRUE(acceptsConnections(second));
    EXPECT_FALSE(acceptsConnections(first));
    EXPECT_TRUE(peer.waitClosedByServer());
}

TEST_F(AbrirTcp, EachTypedPortOutcome) {
    TFFoto& w = create();
    const std::uint16_t held = testsupport::freeLoopbackPort();
    testsupport::PortHolder holder(held);
    ASSERT_TRUE(holder.held());

    struct Row {
        QString typed;
        QString failure;                      // empty: accepted
        std::optional<std::uint16_t> stored;  // the port setting after; none: the port it ran on
    };
    const Row rows[] = {
        {QStringLiteral("abc"), QStringLiteral("'abc' is not a valid integer value"), std::nullopt},
        {QStringLiteral(""), QStringLiteral("'' is not a valid integer value"), std::nullopt},
        {QStringLiteral("7ñ"), QStringLiteral("'7ñ' is not a valid integer value"), std::nullopt},
        {QStringLiteral("70000"), QStringLiteral("Range check error"), std::nullopt},
        {QStringLiteral("65536"), QStringLiteral("Range check error"), std::nullopt},
        {QStringLiteral("-1"), QStringLiteral("Range check error"), std::nullopt},
        // The typed port becomes the setting before the start that fails to bind it.
        {QString::number(held), QStringLiteral("Could not bind socket. Address and port are already in use."), held},
        {QStringLiteral("0"), QString(), std::uint16_t{0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(("typed \"" + row.typed + "\"").toStdString());
        const std::uint16_t running = startOnFreePort();
        FailureRecorder::clear();

        abrir(row.typed);

        if (row.failure.isEmpty()) {
            EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
            EXPECT_TRUE(w.TCPServer->Active());
            EXPECT_TRUE(w.lREd->value());
            // The status names the port setting, 0; the system chose the port actually bound.
            EXPECT_EQ(w.lTCP->text(), listening(0));
            const std::vector<std::uint16_t> bound = w.TCPServer->boundPorts();
            ASSERT_FALSE(bound.empty());
            EXPECT_NE(bound.front(), 0);
            EXPECT_TRUE(acceptsConnections(bound.front()));
        } else {
            EXPECT_EQ(FailureRecorder::messages(), QStringList{row.failure});
            EXPECT_FALSE(w.TCPServer->Active());
            EXPECT_FALSE(w.lREd->value());
            EXPECT_EQ(w.lTCP->text(), listening(running)) << "the status keeps its last text";
            EXPECT_TRUE(w.TCPServer->boundPorts().empty());
        }
        EXPECT_EQ(w.TCPServer->DefaultPort(), row.stored.value_or(running)) << "the port setting";
        EXPECT_FALSE(acceptsConnections(running)) << "the listener left the port it ran on";
    }
}

}  // namespace
