#pragma once

// The drawing interface of interacts: standard UI colours, brushes, pens,
// polygons, lines, rectangles, a gradient strip and RGBA images, in the
// host's window coordinates (y down). An implementation draws into one
// host draw event (GraphicsAE); brushes, pens and polygons it makes must
// not outlive it, and its operations accept only the objects it made
// (others fail with std::bad_cast).

#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nq {

class ParameterCurrentValueGetter;

namespace ui {

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// width x height pixels of 4 bytes R, G, B, A (straight alpha), rows of
// width x 4 bytes, top row first; not owned. Empty when a size is 0 or
// there are no pixels.
struct ImageView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;

    bool IsEmpty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
};

class Brush {
public:
    explicit Brush(const Color& color) : mColor(color) {}
    virtual ~Brush() = default;
    const Color& GetColor() const { return mColor; }

private:
    Color mColor;
};

class Pen {
public:
    Pen(const Color& color, float thickness) : mColor(color), mThickness(thickness) {}
    virtual ~Pen() = default;
    const Color& GetColor() const { return mColor; }
    float GetThickness() const { return mThickness; }

private:
    Color mColor;
    float mThickness;
};

// A polygon built point by point: the first point starts it, every later
// one adds an edge; Close joins the last point to the first.
class Polygon {
public:
    virtual ~Polygon() = default;
    virtual void AddPoint(const Point& point) = 0;
    virtual void Close() = 0;
};

template <typename T>
using GraphicsPtr = std::unique_ptr<T, std::function<void(T*)>>;
using BrushPtr = GraphicsPtr<Brush>;
using PenPtr = GraphicsPtr<Pen>;
using PolygonPtr = GraphicsPtr<Polygon>;

// The source of the pictures image controls show.
class ContentProvider {
public:
    virtual ~ContentProvider() = default;
    // The picture of a parameter (description index) for a dark or light
    // background; empty when it has none. The view stays valid as long as
    // the provider.
    virtual ImageView GetImage(ParameterCurrentValueGetter& getter, int32_t parameterIndex, bool darkBackground) = 0;
};

// Indexes of GetStandardColor.
enum StandardColor : int {
    kStandardColorBackground = 0,   // editor backgrounds
    kStandardColorFrame = 1,        // ramp frame, outlines of toolbar buttons
    kStandardColorOutline = 2,      // outlines of keys, handles and vertices
    kStandardColorSelection = 3,    // the selected vertex and its handles, the chosen tool
    kStandardColorTangent = 4,      // path tangent lines
    kStandardColorCurve = 5,        // ramp and path curves, toolbar icons
};

class Graphics {
public:
    explicit Graphics(ContentProvider* contentProvider) : mContentProvider(contentProvider) {}
    virtual ~Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    virtual Color GetStandardColor(int index) = 0;
    virtual BrushPtr MakeBrush(const Color& color) = 0;
    virtual PenPtr MakePen(const Color& color, float thickness) = 0;
    virtual PolygonPtr MakePolygon() = 0;
    virtual void DrawLine(Point p1, Point p2, const Pen& pen) = 0;
    // At least one point.
    virtual void DrawLineStrip(const std::vector<Point>& points, const Pen& pen) = 0;
    virtual void FillRect(const Rect& rect, const Brush& brush) = 0;
    virtual void DrawRect(const Rect& rect, const Pen& pen) = 0;
    // Even-odd fill.
    virtual void FillPolygon(const Polygon& polygon, const Brush& brush) = 0;
    virtual void DrawPolygon(const Polygon& polygon, const Pen& pen) = 0;
    // One colour per column of int(rect.width) (truncated), each column
    // filled down int(rect.height) rows; alpha is ignored (opaque).
    virtual void FillGradientRect(const Rect& rect, const Color* oneColorPerColumn) = 0;
    // Unscaled, top-left corner at origin; an empty image draws nothing.
    virtual void DrawImage(Point origin, const ImageView& image) = 0;

    // The picture source this drawing was made with; may be null.
    ContentProvider* GetContentProvider() const { return mContentProvider; }

private:
    ContentProvider* mContentProvider;
};

}  // namespace ui
}  // namespace nq
