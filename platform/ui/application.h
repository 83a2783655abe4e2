#pragma once
// The widget application's object: the core's failure guard and message dispatch,
// plus the title and the message box that shows failures. Main thread only.

#include <QString>

#include "platform/core/application.h"

namespace ui {

class Application : public core::Application {
public:
    // Also makes a message box captioned with the title the default failure handler,
    // so the program shows failures from the moment it has a name.
    static void setTitle(const QString& title);
    static QString title();
};

}  // namespace ui
