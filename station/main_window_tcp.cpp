// The TCP trigger listener: each line a peer sends becomes an event, as if typed into
// the code box followed by Enter. Nothing is sent back.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <stdexcept>

#include "platform/net/context.h"
#include "platform/net/tcp_server.h"
#include "platform/storage/value_text.h"
#include "platform/ui/led.h"
#include "station/UMainCorvessa.h"

namespace {

// An IPv6 address goes in brackets, so the port that follows it cannot be read as one
// more group of the address ("[::1]:40000", not "::1:40000").
QString addressWithPort(const QString& address, std::uint16_t port) {
    const QString host = address.contains(u':') ? u'[' + address + u']' : address;
    return host + u':' + QString::number(port);
}

}  // namespace

void TFFoto::TCPServerAfterBind(QObject*) {
    lTCP->setText(QStringLiteral("Escucha en el puerto ") + QString::number(TCPServer->DefaultPort()));
}

void TFFoto::TCPServerConnect(net::TIdContext& AContext) {
    // Connection thread: only builds the text; the main thread shows it, unwaited for.
    const QString text = QStringLiteral("Conectado en:") + addressWithPort(AContext.PeerIP(), AContext.PeerPort());
    AContext.notify([this, text] { lTCP->setText(text); });
}

void TFFoto::TCPServerExecute(net::TIdContext& AContext) {
    // Connection thread: read one line, hand it to the main thread and wait until its
    // event has ended, so the next line is read only then. A failure of the event comes
    // back here and ends the connection; the box keeps the line and Timer3 stays off.
    // While a few dozen lines already run or wait on the main thread (nested inside an
    // event's wait), this one waits here first. A stop releases either wait (the event
    // under way still finishes on the main thread).
    const QString line = AContext.IOHandler().ReadLn();
    AContext.synchronize([this, line] {
        edObra->setText(line);
        edObraKeyUp(qApp, kEnterKey, Qt::NoModifier);
    });
}

void TFFoto::btabrirTCPClick(QObject*) {
    lREd->setValue(TCPServer->Active());
    // Whatever the outcome, the LED ends showing the listener's state; a failure leaves
    // it stopped and lTCP as it was.
    auto showState = qScopeGuard([this] { lREd->setValue(TCPServer->Active()); });
    if (TCPServer->Active()) TCPServer->setActive(false);
    const int port = storage::strToInt(edPuerto->text());
    if (port < 0 || port > 65535) throw std::range_error("Range check error");
    TCPServer->setDefaultPort(static_cast<std::uint16_t>(port));
    TCPServer->setActive(true);
}
