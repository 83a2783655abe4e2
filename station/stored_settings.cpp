#include "station/stored_settings.h"

#include "platform/net/tcp_server.h"
#include "platform/storage/jv_form_storage.h"
#include "platform/ui/splitter.h"
#include "station/UMainCorvessa.h"

std::unique_ptr<storage::TJvFormStorage> makeFormStorage(TFFoto& window, storage::TJvAppIniFileStorage& ini) {
    auto fs = std::make_unique<storage::TJvFormStorage>(ini, QStringLiteral("FFiltro\\"));
    TFFoto* w = &window;
    fs->addBooleanProperty(
        QStringLiteral("TCPServer.Active"), [w] { return w->TCPServer->Active(); },
        [w](bool active) { w->TCPServer->setActive(active); });
    fs->addWordProperty(
        QStringLiteral("TCPServer.DefaultPort"), [w] { return w->TCPServer->DefaultPort(); },
        [w](std::uint16_t port) { w->TCPServer->setDefaultPort(port); });
    // The splitter stays docked above the thumbnail panel: a stored top is assigned,
    // and the docking puts the splitter back where the panel's height says.
    fs->addIntegerProperty(
        QStringLiteral("Splitter1.Top"), [w] { return w->Splitter1->Top(); },
        [w](int top) { w->Splitter1->setTop(top); });
    fs->addStoredValue(QStringLiteral("p"), QStringLiteral("0"), QString::fromLatin1(storage::kValueItemKeyString));
    fs->focusControl = [w](const QString& name) { return w->focusControlNamed(name); };
    return fs;
}
