// The station's entry routine: application object, title, style, the main window and
// the hidden viewer, then the message loop until the main window is closed.
#include <QApplication>
#include <QScreen>
#include <gst/gst.h>
#include <memory>

#include "platform/ui/application.h"
#include "platform/ui/fonts.h"
#include "platform/ui/style.h"
#include "platform/ui/termination_signals.h"
#include "station/UMainCorvessa.h"
#include "station/imagen.h"

int main(int argc, char** argv) {
    gst_init(nullptr, nullptr);
    QApplication application(argc, argv);
    // Closing the main window ends the program (TFFoto::closeEvent), viewer open or not.
    application.setQuitOnLastWindowClosed(false);

    ui::Application::setTitle(QStringLiteral("Lumbrano"));
    // Every window uses the window font; set application-wide, since a style sheet
    // stops fonts set on a window from reaching its controls.
    QApplication::setFont(ui::windowFont());
    ui::Application::guard([&] { ui::applyStyle(application, QStringLiteral("Silver")); });

    // The main window is created first; the viewer, created second, stays hidden.
    // The window keeps a pointer to the viewer it is handed here.
    auto Fimagen = std::make_unique<TFimagen>();
    auto FFoto = std::make_unique<TFFoto>(Fimagen.get());

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        FFoto->move(area.center() - QPoint(FFoto->width() / 2, FFoto->height() / 2));
    }
    FFoto->show();
    ui::closeOnTerminationSignals(FFoto.get());
    const int rc = application.exec();

    // The windows and their components go; the settings file is written as the main window's storage goes.
    FFoto.reset();
    Fimagen.reset();
    return rc;
}
