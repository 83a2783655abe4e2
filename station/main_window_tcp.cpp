// The TCP trigger listener: each line a peer sends becomes an event, as if typed into
// the code box followed by Enter. Nothing is sent back.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "platform/net/context.h"
#include "platform/net/tcp_server.h"
#include "platform/storage/value_text.h"
#include "platform/ui/led.h"
#include "station/UMainCorvessa.h"

void TFFoto::TCPServerAfterBind(QObject*) {
    lTCP->setText(QStringLiteral("Escucha en el puerto ") + QString::number(TCPServer->DefaultPort()));
}

void TFFoto::TCPServerConnect(net::TIdContext& AContext) {
    // Connection thread: only builds the text; the main thread shows it, unwaited for.
    const QString text = QStringLiteral("Conectado en:") + AContext.PeerIP() + u':' + QString::number(AContext.PeerPort());
    AContext.notify([this, text] {
        lTCP->setText(text);
    });
}

void TFFoto::TCPServerExecute(net::TIdContext& AContext) {
    // Connection thread: read one line, hand it to the main thread and wait until its
    // event has ended. A failure of the event comes back here and ends the connection.
    const QString line = AContext.IOHandler().ReadLn();
    AContext.synchronize([this, line] {
        edObra->setText(line);
        edObraKeyUp(qApp, 13, Qt::NoModifier);
    });
}

void TFFoto::btabrirTCPClick(QObject*) {
    lREd->setValue(TCPServer->Active());
    try {
        if (TCPServer->Active()) TCPServer->setActive(false);
        const int port = storage::strToInt(edPuerto->text());
        if (port < 0 || port > 65535) throw std::range_error("Range check error");
        TCPServer->setDefaultPort(static_cast<std::uint16_t>(port));
        TCPServer->setActive(true);
    } catch (...) {
        lREd->setValue(TCPServer->Active());
        throw;
    }
    lREd->setValue(TCPServer->Active());
}
