#include "tests/support/failure_recorder.h"

#include "platform/core/application.h"

namespace testsupport {

QStringList& FailureRecorder::messages() {
    static QStringList recorded;
    return recorded;
}

void FailureRecorder::install() {
    core::Application::setFailureHandler([](const QString& message) { messages().append(message); });
}

}  // namespace testsupport
