/*
 * Signals close the window through a QPointer, so a window destroyed meanwhile is left alone.
 */
#include "platform/ui/termination_signals.h"

#include <QPointer>
#include <QWidget>

#include "platform/core/termination_signals.h"

namespace ui {

void closeOnTerminationSignals(QWidget* window) {
    core::onTerminationSignals([target = QPointer<QWidget>(window)] {
        if (target) target->close();
    });
}

}  // namespace ui
