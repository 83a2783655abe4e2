/*
 * Keeps the program's title and installs a failure handler whose message box is captioned with it.
 */
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ui {
namespace {
QString& titleText() {
    static QString title;
    return title;
}
}  // namespace

void Application::setTitle(const QString& title) {
    titleText() = title;
    QCoreApplication::setApplicationName(title);
    // The handler reads the title only when it runs, so a later setTitle also changes its caption.
    setDefaultFailureHandler([](const QString& message) {
        QMessageBox box(QMessageBox::Critical, titleText(), message, QMessageBox::Ok);
        box.exec();
    });
}

QString Application::title() { return titleText(); }

}  // namespace ui
