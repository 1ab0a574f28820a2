#pragma once

// nq::ui::Graphics over the host's DrawBot suites for the drawing reference
// of one custom-UI draw event. Made by the event handler for each draw event
// and destroyed when the draw is done; the application and DrawBot suites
// are held from construction to destruction. Every failed host call throws
// nq::Exception with the host's code; a temporary path or image is released
// on the way out.

#include <PluginBase/Parameters/Custom/UIGraphics.h>

#include <AE_AppSuite.h>
#include <AE_EffectUI.h>
#include <DrawbotSuite.h>

namespace nq::ui {

class BrushAE : public Brush {
public:
    BrushAE(const Color& color, const DRAWBOT_Suites* suites, DRAWBOT_BrushRef brush)
        : Brush(color), mSuites(suites), mBrush(brush) {}
    ~BrushAE() override;
    BrushAE(const BrushAE&) = delete;
    BrushAE& operator=(const BrushAE&) = delete;
    DRAWBOT_BrushRef Get() const { return mBrush; }

private:
    const DRAWBOT_Suites* mSuites;
    DRAWBOT_BrushRef mBrush;
};

class PenAE : public Pen {
public:
    PenAE(const Color& color, float thickness, const DRAWBOT_Suites* suites, DRAWBOT_PenRef pen)
        : Pen(color, thickness), mSuites(suites), mPen(pen) {}
    ~PenAE() override;
    PenAE(const PenAE&) = delete;
    PenAE& operator=(const PenAE&) = delete;
    DRAWBOT_PenRef Get() const { return mPen; }

private:
    const DRAWBOT_Suites* mSuites;
    DRAWBOT_PenRef mPen;
};

class PolygonAE : public Polygon {
public:
    PolygonAE(const DRAWBOT_Suites* suites, DRAWBOT_PathRef path) : mSuites(suites), mPath(path) {}
    ~PolygonAE() override;
    PolygonAE(const PolygonAE&) = delete;
    PolygonAE& operator=(const PolygonAE&) = delete;

    void AddPoint(const Point& point) override;
    void Close() override;
    DRAWBOT_PathRef Get() const { return mPath; }

private:
    const DRAWBOT_Suites* mSuites;
    DRAWBOT_PathRef mPath;
    bool mHasFirstPoint = false;
};

class GraphicsAE : public Graphics {
public:
    // Needs a running host call. Acquires the application suite (version 6),
    // the DrawBot suites and, for the construction only, the custom-UI suite
    // that hands out the event's drawing reference; picks the pixel layout
    // (32-bit ARGB or BGRA, straight alpha) the host prefers, failing when
    // it prefers a layout it does not support or neither.
    GraphicsAE(ContentProvider* contentProvider, PF_EventExtra* extra);
    // Releases the suites; never throws (failures are reported to the host).
    ~GraphicsAE() override;

    Color GetStandardColor(int index) override;
    BrushPtr MakeBrush(const Color& color) override;
    PenPtr MakePen(const Color& color, float thickness) override;
    PolygonPtr MakePolygon() override;
    void DrawLine(Point p1, Point p2, const Pen& pen) override;
    void DrawLineStrip(const std::vector<Point>& points, const Pen& pen) override;
    void FillRect(const Rect& rect, const Brush& brush) override;
    void DrawRect(const Rect& rect, const Pen& pen) override;
    void FillPolygon(const Polygon& polygon, const Brush& brush) override;
    void DrawPolygon(const Polygon& polygon, const Pen& pen) override;
    void FillGradientRect(const Rect& rect, const Color* oneColorPerColumn) override;
    void DrawImage(Point origin, const ImageView& image) override;

    // The draw event this drawing belongs to.
    PF_EventExtra* GetEventExtra() const { return mExtra; }
    // The DrawBot pixel layout chosen at construction (4 or 6).
    DRAWBOT_PixelLayout GetPixelLayout() const { return mPixelLayout; }

private:
    void ReleaseSuites() noexcept;

    PF_EventExtra* mExtra;
    PF_AppSuite6* mAppSuite = nullptr;
    DRAWBOT_Suites mSuites{};
    bool mDrawbotSuitesAcquired = false;
    DRAWBOT_SurfaceRef mSurface = nullptr;
    DRAWBOT_SupplierRef mSupplier = nullptr;
    DRAWBOT_PixelLayout mPixelLayout = kDRAWBOT_PixelLayout_24RGB;
};

}  // namespace nq::ui
