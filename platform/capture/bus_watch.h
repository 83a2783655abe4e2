#pragma once
// How a pipeline's bus messages reach the main thread: a QSocketNotifier on the
// bus's poll descriptor wakes the Qt event loop, which pops every pending message
// and hands each to the handler, in order. Nothing runs on GStreamer's threads.
// Main thread only (create, destroy, and the handler runs there).

#include <QObject>
#include <QString>
#include <functional>

#include "platform/gst/handles.h"

class QSocketNotifier;

namespace capture {

class BusWatch : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(GstMessage* message)>;
    // The handler may destroy nothing that owns this watch. What it throws reaches the
    // application's failure handler; the messages after that one wait for the next turn.
    BusWatch(GstBus* bus, Handler handler, QObject* parent = nullptr);
    ~BusWatch() override;

private:
    void drain();

    gst::BusHandle bus_;
    QSocketNotifier* notifier_;  // child of this
    Handler handler_;
};

// "<element>: <message> (<debug>)" for an error or warning message; empty for
// other kinds. Any thread.
QString describeProblem(GstMessage* message);

}  // namespace capture
