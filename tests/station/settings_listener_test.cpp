// The listener's stored state and port with the real window: a stored active state
// starts the listener while the window is created, on the window's own port; the
// stored port only comes back into the file; a start that fails is silent.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <sys/stat.h>

#include "platform/net/tcp_server.h"
#include "platform/ui/led.h"
#include "tests/station/settings_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/tcp_peer.h"

namespace {

using testsupport::FailureRecorder;
using testsupport::kStationStartUpPort;

// Adds nothing to SettingsFixture; each test still gets its own temporary directory and settings
// file.
class SettingsListener : public testsupport::SettingsFixture {};

TEST_F(SettingsListener, NewFileAfterAbrirTcpHoldsTheRunsSettingsInOrder) {
    TFFoto& w = createAndShow();
    atDesignSize();
    // A free loopback port keeps the bind from depending on what other programs hold.
    const std::uint16_t port = testsupport::freeLoopbackPort();
    w.edPuerto->setText(QString::number(port));
    w.btabrirTCP->click();
    ASSERT_TRUE(w.TCPServer->Active()) << FailureRecorder::messages().join(u'\n').toStdString();

    const QByteArray bytes = runToEnd();
    // No file exists beforehand, so the station writes every key itself, in this fixed order.
    // Splitter1_Top is 336 because the window was brought to its design size before closing.
    const QByteArray expectedStart = "[FFiltro]\r\nFormVersion=0\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=" +
                                     QByteArray::number(port) + "\r\nSplitter1_Top=336\r\np=";
    ASSERT_TRUE(bytes.startsWith(expectedStart)) << bytes.toStdString();
    const QByteArray rest = bytes.mid(expectedStart.size());
    // \A and \z anchor both ends of the remainder, so nothing may follow the section's empty line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9a-f]{2}\r\n\r\n\\z")).match(QString::fromLatin1(rest)).hasMatch())
        << "p: two lowercase hexadecimal digits, then the section's empty line: " << bytes.toStdString();
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
}

TEST_F(SettingsListener, StoredActiveStartsTheListenerOnTheDesignPortBeforeTheWindowShows) {
    LEAVE_TEST_IF_STATION_PORT_HELD(!testsupport::portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " is held by another program on this machine");
    // The file stores port 7000, yet the listener is expected on kStationStartUpPort. The stored
    // active state starts the listener before the stored port is applied.
    writeIni("[FFiltro]\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\n");

    TFFoto& w = create();
    // A listener that did not start while the port is now held points to another program taking
    // the port, not to the station, so the test leaves instead of failing.
    LEAVE_TEST_IF_STATION_PORT_HELD(!w.TCPServer->Active() && !testsupport::portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " was taken by another program meanwhile");
    ASSERT_TRUE(w.TCPServer->Active()) << "the stored state starts the listener while the window is created";
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(testsupport::acceptsConnections(kStationStartUpPort)) << "listening before the window is shown";
    // The status names 6000, the port the listener bound at start-up, not the stored 7000.
    EXPECT_EQ(w.lTCP->text().toStdString(), "Escucha en el puerto 6000");
    EXPECT_EQ(w.TCPServer->DefaultPort(), 7000) << "the stored port becomes the port setting afterwards";

    w.show();
    EXPECT_TRUE(w.lREd->value());
    // The port box also shows 6000 after the window appears, not the stored 7000.
    EXPECT_EQ(w.edPuerto->text().toStdString(), "6000");
    EXPECT_TRUE(testsupport::acceptsConnections(kStationStartUpPort)) << "the stored port changed no bound socket";

    // Closed without "Abrir TCP": the stored port comes back into the file; the keys the
    // file held keep their places and the missing ones follow them.
    atDesignSize();
    const QByteArray bytes = runToEnd();
    EXPECT_TRUE(bytes.startsWith("[FFiltro]\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\n"
                                 "FormVersion=0\r\nSplitter1_Top=336\r\np="))
        << bytes.toStdString();
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
}

TEST_F(SettingsListener, StoredActiveOnABusyDesignPortStaysStoppedWithoutAMessage) {
    // Held here unless another program holds it already: busy either way.
    const core::UniqueFd holder = testsupport::listenAsStation(kStationStartUpPort);
    // If the port is neither held by the test nor busy elsewhere, the test's premise of a busy
    // port fails.
    ASSERT_TRUE(holder.valid() || !testsupport::portFreeForStation(kStationStartUpPort));
    writeIni("[FFiltro]\r\nTCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\nSplitter1_Top=250\r\n");

    TFFoto& w = createAndShow();
    EXPECT_FALSE(w.TCPServer->Active());
    EXPECT_FALSE(w.lREd->value());
    EXPECT_EQ(w.lTCP->text().toStdString(), "Escucha") << "no start, no after-bind text";
    EXPECT_EQ(w.TCPServer->DefaultPort(), 7000) << "the port is still applied";
    // A start that fails on a busy port records no failure message.
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();

    atDesignSize();
    const QByteArray bytes = runToEnd();
    // Active is written FALSE in its stored place because the start failed. Splitter1_Top is 336
    // rather than the stored 250 because the design layout is kept. FormVersion, absent from the
    // file, follows the stored keys.
    EXPECT_TRUE(bytes.startsWith("[FFiltro]\r\nTCPServer_Active=FALSE\r\nTCPServer_DefaultPort=7000\r\nSplitter1_Top=336\r\n"
                                 "FormVersion=0\r\np="))
        << bytes.toStdString();
}

TEST_F(SettingsListener, ReadOnlyFileIsAppliedAndKeptAsItWas) {
    LEAVE_TEST_IF_STATION_PORT_HELD(!testsupport::portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " is held by another program on this machine");
    // The leading comment line must survive too, since the file is expected back byte for byte.
    const QByteArray stored = "; mine\r\n[FFiltro]\r\nTCPServer_Active=TRUE\r\n";
    writeIni(stored);
    // Mode 0444 makes the file read-only; the assertion stops the test if the mode cannot be set.
    ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0444), 0);

    TFFoto& w = createAndShow();
    LEAVE_TEST_IF_STATION_PORT_HELD(!w.TCPServer->Active() && !testsupport::portFreeForStation(kStationStartUpPort),
        "port " << kStationStartUpPort << " was taken by another program meanwhile");
    EXPECT_TRUE(w.lREd->value()) << "the settings are applied as usual";
    // The operator stops the listener: "Abrir TCP" with a port that is no number.
    w.edPuerto->setText(QStringLiteral("x"));
    w.btabrirTCP->click();
    ASSERT_FALSE(w.TCPServer->Active());

    // The listener's state now differs from the stored TRUE, yet the file must come back exactly
    // as written.
    EXPECT_EQ(runToEnd().toStdString(), stored.toStdString());
}

}  // namespace
