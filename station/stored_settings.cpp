#include "station/stored_settings.h"

#include "platform/net/tcp_server.h"
#include "platform/storage/jv_form_storage.h"
#include "platform/ui/splitter.h"
#include "station/UMainCorvessa.h"

namespace {

// The window's component of that name, compared without regard to letter case as
// component names are; the name as given when there is none.
QString componentName(const TFFoto& window, const QString& name) {
    for (const QObject* child : window.findChildren<QObject*>())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child->objectName();
    return name;
}

}  // namespace

std::unique_ptr<storage::TJvFormStorage> makeFormStorage(TFFoto& window, storage::TJvAppIniFileStorage& ini) {
    auto fs = std::make_unique<storage::TJvFormStorage>(ini, QStringLiteral("FFiltro\\"));
    TFFoto* w = &window;
    // The state goes before the port: a stored active state starts the listener on the
    // port setting of the window's definition, and the stored port only becomes the
    // setting for the next "Abrir TCP" (and comes back into the file at the end).
    fs->addBooleanProperty(
        QStringLiteral("TCPServer.Active"), [w] { return w->TCPServer->Active(); },
        [w](bool active) { w->TCPServer->setActive(active); });
    fs->addWordProperty(
        QStringLiteral("TCPServer.DefaultPort"), [w] { return w->TCPServer->DefaultPort(); },
        [w](std::uint16_t port) { w->TCPServer->setDefaultPort(port); });
    // The stored top is assigned, and the panel's docking puts the splitter straight
    // back above the thumbnail panel, whose height is not stored: the window opens
    // with the layout of its definition whatever the value. That holds for a top
    // beyond the bottom edge too (beyond 726 at the design size), which is thereby
    // ignored: the thumbnail panel is docked before the splitter, so the splitter never
    // ends up below it, and the panel's height is not taken back from the stored top.
    // The key is still read and written, holding the splitter's top at the end of a run.
    fs->addIntegerProperty(
        QStringLiteral("Splitter1.Top"), [w] { return w->Splitter1->Top(); },
        [w](int top) { w->Splitter1->setTop(top); });
    fs->addStoredValue(QStringLiteral("p"), QStringLiteral("0"), QString::fromLatin1(kValueItemKeyString));
    fs->focusControl = [w](const QString& name) { return w->focusControlNamed(componentName(*w, name)); };
    return fs;
}
