#pragma once
// SIGTERM and SIGINT close a window as if the operator had closed it, so the program
// ends the ordinary way (settings written, files completed). Main thread only.

class QWidget;

namespace ui {

// Installs the handlers once; later calls change the window that is closed.
void closeOnTerminationSignals(QWidget* window);

}  // namespace ui
