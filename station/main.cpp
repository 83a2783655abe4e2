// The station's entry routine: application object, title, style, the main window and
// the hidden viewer, then the message loop until the main window is closed.
#include <QApplication>
#include <QScreen>
#include <gst/gst.h>
#include <memory>

#include "platform/net/open_files.h"
#include "platform/ui/application.h"
#include "platform/ui/fonts.h"
#include "platform/ui/style.h"
#include "platform/ui/termination_signals.h"
#include "station/UMainCorvessa.h"
#include "station/imagen.h"

int main(int, char** argv) {
    gst_init(nullptr, nullptr);
    // The station reads no command line: Qt gets the program's name alone, so its own
    // options (-qwindowtitle, -reverse, -stylesheet, -platform ...) cannot change the
    // title, the layout or the style.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // Closing the main window ends the program (TFFoto::closeEvent), viewer open or not.
    application.setQuitOnLastWindowClosed(false);

    ui::Application::setTitle(QStringLiteral("Lumbrano"));
    // Every window uses the window font; set application-wide, since a style sheet
    // stops fonts set on a window from reaching its controls.
    QApplication::setFont(ui::windowFont());
    ui::Application::guard([&] { ui::applyStyle(application, QStringLiteral("Silver")); });

    // The main window is created first (its creation reads the settings and may start
    // the listener), then the viewer, which stays hidden until a thumbnail is clicked.
    net::raiseOpenFileLimit();  // before the window's creation can start the listener
    auto FFoto = std::make_unique<TFFoto>(nullptr);
    auto Fimagen = std::make_unique<TFimagen>();
    FFoto->setViewer(Fimagen.get());

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        FFoto->move(area.center() - QPoint(FFoto->width() / 2, FFoto->height() / 2));
    }
    FFoto->show();
    ui::closeOnTerminationSignals(FFoto.get());
    const int rc = application.exec();
    // A failure held by an event that the closing cut short was posted to a loop that has
    // now returned. The operator, or a termination signal, asked the program to end: it is
    // written to the standard error, not shown in a box nobody may close, which would hold
    // the settings written below until the program was killed.
    ui::Application::deliverHeldFailures(ui::Application::writeToStandardError);

    // The windows go in the reverse order of their creation; the settings file is
    // written as the main window's storage goes.
    FFoto->setViewer(nullptr);
    Fimagen.reset();
    FFoto.reset();
    return rc;
}
