#pragma once
// The running station (virtual camera, frames flowing) with its listener started
// through "Abrir TCP" on a free port, and a log of the code box's texts as the lines
// are handed over to it, with whether Timer3 ran when the box was emptied.
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "platform/net/tcp_server.h"
#include "platform/ui/timer.h"
#include "tests/station/station_fixture.h"
#include "tests/support/tcp_peer.h"
#include "tests/support/free_port.h"

namespace testsupport {

class TcpListenerFixture : public StationFixture {
protected:
    struct BoxChange {
        QString text;
        bool timer3Running = false;  // Timer3 at the moment of the change
    };

    TFFoto& startStation(TFFotoEnvironment environment = {}) {
        TFFoto& w = createAndShow(std::move(environment));
        EXPECT_TRUE(waitForStoredFrames(12)) << "frames from the virtual camera reach the ring";
        port = freeLoopbackPort();
        w.edPuerto->setText(QString::number(port));
        w.btabrirTCP->click();
        EXPECT_TRUE(w.TCPServer->Active()) << FailureRecorder::messages().join(u'\n').toStdString();
        QObject::connect(w.edObra, &QLineEdit::textChanged, w.edObra, [this](const QString& text) {
            boxChanges.push_back({text, window->Timer3->enabled()});
        });
        return w;
    }

    // Waits until Timer3, started by the start-up's snapshot, has ticked and stopped.
    bool waitTimer3Idle() {
        return pumpUntil([this] { return !window->Timer3->enabled(); });
    }

    // The texts the code box took, in order.
    std::vector<QString> boxTexts() const {
        std::vector<QString> texts;
        for (const BoxChange& change : boxChanges) texts.push_back(change.text);
        return texts;
    }

    QString eventFolder(const QString& code) const { return workPath(QStringLiteral("Eventos/") + code); }
    bool waitForEvent(const QString& code, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        return pumpUntil([&] { return holdsTwelvePhotographs(eventFolder(code)); }, deadline);
    }

    std::uint16_t port = 0;
    std::vector<BoxChange> boxChanges;
};

}  // namespace testsupport
