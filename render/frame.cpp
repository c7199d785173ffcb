// Stub: replaced by the real implementation.
#include "render/frame.h"
namespace vg {
struct FrameBuilder::Impl {};
FrameBuilder::FrameBuilder(Plant&, const FrameInputs&) : impl_(nullptr) {}
FrameBuilder::~FrameBuilder() {}
bool FrameBuilder::Measure(KeepGoing) { return false; }
void FrameBuilder::Place() {}
bool FrameBuilder::Draw(Canvas&, KeepGoing) { return false; }
}
