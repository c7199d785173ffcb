// Frame building: the two passes of a frame over the element model, drawn
// onto a Canvas. The server runs it on the worker thread:
//
//   FrameBuilder frame(plant, inputs);
//   if (!frame.Measure(keepGoing)) return;        // pass 1, abandoned
//   { lock plant; frame.Place(); }                // size limits, rectangle
//   canvas of frame.Rect() size ...
//   if (!frame.Draw(canvas, keepGoing)) return;   // pass 2, abandoned
#pragma once

#include <cstdint>
#include <vector>

#include "render/canvas.h"
#include "simulation/plant.h"

namespace vg {

struct FrameInputs {
    int32_t screenWidth;
    int32_t screenHeight;
    double pixelScale;  // screenHeight * pixelScaleFactor
};

struct FrameRect {
    int32_t left, top, right, bottom;
};

// "Keep going" test, asked before every element of both passes.
struct KeepGoing {
    bool (*test)(void* context);
    void* context;
    bool operator()() const { return test == nullptr || test(context); }
};

class FrameBuilder {
public:
    FrameBuilder(Plant& plant, const FrameInputs& inputs);
    ~FrameBuilder();

    // Pass 1: extents and element order. False: abandoned, nothing changed.
    bool Measure(KeepGoing keepGoing);
    // Size limits, pixelsPerUnit and the rectangle. Reads and stores
    // sizeScale, reads anchorX/anchorY: the caller holds the plant lock.
    void Place();
    // Pass 2: draws every face onto canvas, whose top-left is Rect()'s.
    bool Draw(Canvas& canvas, KeepGoing keepGoing);

    FrameRect Rect() const { return rect_; }
    double PixelsPerUnit() const { return pixelsPerUnit_; }
    bool Empty() const { return empty_; }  // no vertex at all

private:
    struct Impl;
    Impl* impl_;
    FrameRect rect_{};
    double pixelsPerUnit_ = 0;
    bool empty_ = false;
};

}  // namespace vg
