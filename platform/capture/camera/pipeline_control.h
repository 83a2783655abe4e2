#pragma once
// The state changes the capture asks of its pipeline: open (READY), start
// (PLAYING) and stop (READY again). The product uses GStreamer's own; tests put a
// fake in its place to make a change fail.

#include <gst/gst.h>

#include <memory>

namespace capture {

class PipelineControl {
public:
    virtual ~PipelineControl() = default;
    // Main thread.
    virtual GstStateChangeReturn setState(GstElement* pipeline, GstState state) = 0;
};

// gst_element_set_state, nothing more.
std::shared_ptr<PipelineControl> gstreamerPipelineControl();

}  // namespace capture
