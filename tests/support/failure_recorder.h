#pragma once
// Records what the application's failure handler would have shown.

#include <QString>
#include <QStringList>

namespace testsupport {

class FailureRecorder {
public:
    static void install();
    static QStringList& messages();
    static void clear() { messages().clear(); }
};

}  // namespace testsupport
