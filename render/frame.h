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
    // Screen position of the target's (0, 0): the anchor is a screen point,
    // the rectangle is in the target's coordinates.
    int32_t originX = 0, originY = 0;
};

struct FrameRect {
    int32_t left, top, right, bottom;
};

// World extents of every vertex measured in the frame.
struct FrameExtents {
    double minY, maxY, minZ, maxZ;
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
    FrameBuilder(const FrameBuilder&) = delete;
    FrameBuilder& operator=(const FrameBuilder&) = delete;

    // Pass 1: extents and element order. False: abandoned (or no room for
    // the frame buffers), nothing changed.
    bool Measure(KeepGoing keepGoing);
    // Size limits, pixelsPerUnit and the rectangle. Reads and stores
    // sizeScale (kept within the loader's range), reads anchorX/anchorY:
    // the caller holds the plant lock.
    // A frame without any vertex keeps sizeScale and gets a 2 x 2
    // rectangle around the anchor pixel.
    void Place();
    // Pass 2: draws every face onto canvas, whose top-left is Rect()'s.
    // False: abandoned; only sizeScale (stored by Place) has changed.
    bool Draw(Canvas& canvas, KeepGoing keepGoing);

    FrameRect Rect() const { return rect_; }
    // In 64 bits: the sides of a saturated rectangle overflow 32.
    int64_t Width() const { return int64_t(rect_.right) - rect_.left; }
    int64_t Height() const { return int64_t(rect_.bottom) - rect_.top; }
    double PixelsPerUnit() const { return pixelsPerUnit_; }
    double SizeScale() const { return sizeScale_; }  // as Place stored it
    FrameExtents Extents() const { return extents_; }
    bool Empty() const { return empty_; }  // no vertex at all

private:
    struct Impl;
    Impl* impl_;
    Plant* plant_;
    FrameInputs inputs_;
    FrameRect rect_{};
    double pixelsPerUnit_ = 0;
    double sizeScale_ = 0;
    FrameExtents extents_{};
    bool empty_ = false;
};

}  // namespace vg
