#include "tests/support/failure_recorder.h"

#include "platform/ui/application.h"

namespace testsupport {

QStringList& FailureRecorder::messages() {
    static QStringList recorded;
    return recorded;
}

void FailureRecorder::install() {
    ui::Application::setFailureHandler([](const QString& message) { messages().append(message); });
}

}  // namespace testsupport
