/*
 * Each double stands in for one host service an editor needs. StoringSetter receives custom writes
 * through CustomOnlySetter's WriteCustom hook, logs them, and feeds them into the
 * ParameterDefaultValueGetter it was given. A test that reads through that getter therefore sees
 * the editor's own edits. RecordingGraphics appends one Stroke to its StrokeLog per supported draw
 * call, in call order, and Of filters the log by operation name. Polygon and gradient calls throw
 * std::logic_error, so a test fails loudly when an editor draws something the log cannot record.
 */
#pragma once

// In-memory doubles for driving editors without a host: a getter over
// values the test sets, a setter that records every write and stores it in
// that getter (so the next read sees it), and a drawing that records what
// it is asked to draw.

#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include "CustomOnlySetter.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace editors_test {

// Setter double whose writes become the values the same test reads next.
class StoringSetter : public nq::test::CustomOnlySetter {
public:
    // The getter is held by reference, so it must outlive the setter; spatial values are the
    // identity mapping.
    StoringSetter(const nq::ParametersManagerBase& manager, nq::ParameterDefaultValueGetter& values)
        : CustomOnlySetter(manager, nq::SpatialValues::Identity()), mValues(values) {}

    struct Write {
        int32_t index;
        std::string typeName;
        std::string json;
    };
    // One entry per WriteCustom call, in call order; tests check it stays empty when an editor
    // must not write.
    std::vector<Write> mWrites;

protected:
    // The entry is logged before the value is stored, and the type name is kept only in the log
    // because the getter is given just the index and the JSON text.
    void WriteCustom(const nq::ParameterDescription& description, const std::string& typeName,
                     const std::string& json) override {
        mWrites.push_back({description.mIndex, typeName, json});
        mValues.SetCustom(description.mIndex, json);
    }

private:
    nq::ParameterDefaultValueGetter& mValues;
};

// Each recorded call fills only the fields its operation uses; the rest stay value-initialised,
// e.g. a FillRect has no points and thickness 0.
struct Stroke {
    std::string op;  // "Line", "LineStrip", "Rect", "FillRect", "Image"
    std::vector<nq::ui::Point> points;
    nq::ui::Rect rect;
    nq::ui::Color color;
    float thickness = 0.0f;
    nq::ui::ImageView image;
};

struct StrokeLog {
    std::vector<Stroke> mStrokes;

    // Returns copies of the matching strokes in recorded order; an unknown operation gives an
    // empty vector.
    std::vector<Stroke> Of(const std::string& op) const {
        std::vector<Stroke> found;
        for (const Stroke& stroke : mStrokes) {
            if (stroke.op == op) {
                found.push_back(stroke);
            }
        }
        return found;
    }
};

// Records the operations with their geometry; brushes, pens and polygons are
// the interface's plain ones.
class RecordingGraphics : public nq::ui::Graphics {
public:

    // A null provider is allowed and is passed straight to the Graphics base.
    explicit RecordingGraphics(nq::ui::ContentProvider* provider = nullptr) : Graphics(provider) {}

    // Standard colour i is (i / 10, 0, 0) unless set.
    nq::ui::Color GetStandardColor(int index) override {
        // Index 0 is the background, so tests can change the panel colour through mBackground;
        // index 5 gives (0.5, 0, 0, 1).
        if (index == 0) {
            return mBackground;
        }
        return {static_cast<float>(index) / 10.0f, 0.0f, 0.0f, 1.0f};
    }
    nq::ui::BrushPtr MakeBrush(const nq::ui::Color& color) override {
        // Each brush and pen is heap-allocated and freed by the deleter carried with its pointer.
        return {new nq::ui::Brush(color), [](nq::ui::Brush* b) { delete b; }};
    }
    nq::ui::PenPtr MakePen(const nq::ui::Color& color, float thickness) override {
        return {new nq::ui::Pen(color, thickness), [](nq::ui::Pen* p) { delete p; }};
    }
    // Polygons cannot be logged, so making one fails at once instead of drawing unrecorded.
    nq::ui::PolygonPtr MakePolygon() override { throw std::logic_error("no polygons here"); }
    void DrawLine(nq::ui::Point p1, nq::ui::Point p2, const nq::ui::Pen& pen) override {
        mLog.mStrokes.push_back({"Line", {p1, p2}, {}, pen.GetColor(), pen.GetThickness(), {}});
    }
    void DrawLineStrip(const std::vector<nq::ui::Point>& points, const nq::ui::Pen& pen) override {
        mLog.mStrokes.push_back({"LineStrip", points, {}, pen.GetColor(), pen.GetThickness(), {}});
    }
    void FillRect(const nq::ui::Rect& rect, const nq::ui::Brush& brush) override {
        mLog.mStrokes.push_back({"FillRect", {}, rect, brush.GetColor(), 0.0f, {}});
    }
    void DrawRect(const nq::ui::Rect& rect, const nq::ui::Pen& pen) override {
        mLog.mStrokes.push_back({"Rect", {}, rect, pen.GetColor(), pen.GetThickness(), {}});
    }
    void FillPolygon(const nq::ui::Polygon&, const nq::ui::Brush&) override { throw std::logic_error("no polygons"); }
    void DrawPolygon(const nq::ui::Polygon&, const nq::ui::Pen&) override { throw std::logic_error("no polygons"); }
    void FillGradientRect(const nq::ui::Rect&, const nq::ui::Color*) override {
        throw std::logic_error("no gradients");
    }
    void DrawImage(nq::ui::Point origin, const nq::ui::ImageView& image) override {
        // The image's origin becomes the only point, and the colour is left default because images
        // carry no pen or brush.
        mLog.mStrokes.push_back({"Image", {origin}, {}, {}, 0.0f, image});
    }

    // Dark grey by default; tests overwrite it before drawing to choose the brightness.
    nq::ui::Color mBackground{0.2f, 0.2f, 0.2f, 1.0f};
    StrokeLog mLog;
};

}  // namespace editors_test
