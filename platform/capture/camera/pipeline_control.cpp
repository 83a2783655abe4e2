/*
 * Supplies the product's PipelineControl, which passes each state change straight to
 * gst_element_set_state.
 */
#include "platform/capture/camera/pipeline_control.h"

namespace capture {
namespace {

class GstreamerPipelineControl final : public PipelineControl {
public:
    GstStateChangeReturn setState(GstElement* pipeline, GstState state) override {
        return gst_element_set_state(pipeline, state);
    }
};

}  // namespace

std::shared_ptr<PipelineControl> gstreamerPipelineControl() {
    // One shared instance, made on the first call; every caller gets the same object.
    static const auto control = std::make_shared<GstreamerPipelineControl>();
    return control;
}

}  // namespace capture
