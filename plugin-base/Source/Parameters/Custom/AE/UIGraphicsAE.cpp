/*
 * Draws custom parameter UI through the host's DrawBot suites. GraphicsAE acquires the app and
 * DrawBot suites, reads the supplier and surface of the event's drawing context, and picks the
 * pixel layout that images are handed over in. Brushes, pens and polygons it makes wrap DrawBot
 * objects and hold a pointer to its suite table, so they must be destroyed before it. Each draw
 * call converts the library's points, rects and colours to DrawBot values and builds any temporary
 * path or image in a scoped wrapper that releases it on return or throw. Every failing host call
 * becomes an exception through Check.
 */
#include <PluginBase/Parameters/Custom/AE/UIGraphicsAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <AEFX_SuiteHelper.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <vector>

namespace nq::ui {

namespace {

// Throws with the caller's function name, the error code and the text for any result other than
// A_Err_NONE; every host call in this file is routed through it.
void Check(A_Err err, const char* function, const char* text) {
    if (err != A_Err_NONE) {
        NQ_THROW_IN(function, err, "{}", text);
    }
}

// The custom-UI suite for the constructor only: released when the scope
// ends, by success or by failure.
class EffectCustomUISuite {
public:
    // Uses the in and out data of the current call. A failed acquire throws out of the
    // constructor, so the destructor never runs and no release is attempted for a suite that was
    // not taken.
    EffectCustomUISuite() {
        const PF_Err err = AEFX_AcquireSuite(nq::InData(), nq::OutData(), kPFEffectCustomUISuite,
                                             kPFEffectCustomUISuiteVersion2, nullptr, reinterpret_cast<void**>(&mSuite));
        Check(err, "EffectCustomUISuite::EffectCustomUISuite",
              "Failed to call AEFX_AcquireSuite(nq::InData(), nq::OutData(), kPFEffectCustomUISuite, "
              "kPFEffectCustomUISuiteVersion2, NULL, (void**)&mSuite)");
    }
    ~EffectCustomUISuite() {
        // The suite was acquired in the same call; a failed release is the
        // host's to report.
        AEFX_ReleaseSuite(nq::InData(), nq::OutData(), kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2,
                          nullptr);
    }
    EffectCustomUISuite(const EffectCustomUISuite&) = delete;
    EffectCustomUISuite& operator=(const EffectCustomUISuite&) = delete;

    PF_EffectCustomUISuite2* operator->() const { return mSuite; }

private:
    PF_EffectCustomUISuite2* mSuite = nullptr;
};

// A DrawBot image from a buffer, released when the scope ends.
class ImageAE {
public:
    // data is expected to hold height rows of rowBytes bytes each, in layout pl.
    ImageAE(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, int width, int height, int rowBytes,
            DRAWBOT_PixelLayout pl, const void* data)
        : mSuites(suites) {
        Check(suites.supplier_suiteP->NewImageFromBuffer(supplier, width, height, rowBytes, pl, data, &mImage),
              "ImageAE::ImageAE",
              "Failed to call suites.supplier_suiteP->NewImageFromBuffer( supplier, width, height, rowBytes, pl, "
              "data, &mImage)");
    }
    ~ImageAE() {
        // Releases only an image the host actually returned.
        if (mImage != nullptr) {
            mSuites.supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(mImage));
        }
    }
    ImageAE(const ImageAE&) = delete;
    ImageAE& operator=(const ImageAE&) = delete;

    DRAWBOT_ImageRef Get() const { return mImage; }

private:
    // A reference to the caller's suite table, which must outlive this object.
    const DRAWBOT_Suites& mSuites;
    DRAWBOT_ImageRef mImage = nullptr;
};

// A path made for one drawing operation, released when the scope ends.
class TemporaryPath {
public:
    // function names the calling draw method, so a failed path creation is reported against it.
    TemporaryPath(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, const char* function) : mSuites(suites) {
        Check(suites.supplier_suiteP->NewPath(supplier, &mPath), function,
              "Failed to call mSuites.supplier_suiteP->NewPath(mSupplier, &path)");
    }
    ~TemporaryPath() {
        if (mPath != nullptr) {
            mSuites.supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(mPath));
        }
    }
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;

    DRAWBOT_PathRef Get() const { return mPath; }

private:
    const DRAWBOT_Suites& mSuites;
    DRAWBOT_PathRef mPath = nullptr;
};

// Channels map one to one and stay floats; no range conversion happens here.
DRAWBOT_ColorRGBA ToDrawbot(const Color& color) {
    return {color.red, color.green, color.blue, color.alpha};
}

DRAWBOT_RectF32 ToDrawbot(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

uint8_t ChannelByte(float channel) {
    return static_cast<uint8_t>(static_cast<int>(channel * 255.0f));
}

// Covers the alpha-less, straight and premultiplied variants of ARGB order; DrawImage picks its
// byte swizzle from this test and the BGRA one below.
bool IsARGBLayout(DRAWBOT_PixelLayout layout) {
    return layout == kDRAWBOT_PixelLayout_32RGB || layout == kDRAWBOT_PixelLayout_32ARGB_Straight ||
           layout == kDRAWBOT_PixelLayout_32ARGB_Premul;
}

bool IsBGRALayout(DRAWBOT_PixelLayout layout) {
    return layout == kDRAWBOT_PixelLayout_32BGR || layout == kDRAWBOT_PixelLayout_32BGRA_Straight ||
           layout == kDRAWBOT_PixelLayout_32BGRA_Premul;
}

// dynamic_cast to a reference throws std::bad_cast when the object is not of the AE type, so
// brushes, pens and polygons from another Graphics backend cannot be drawn here.
template <typename Object>
const Object& As(const auto& object) {
    return dynamic_cast<const Object&>(object);
}

}  // namespace

// mSuites points into the GraphicsAE that made the brush, so the brush must be destroyed before
// that object.
BrushAE::~BrushAE() {
    if (mBrush != nullptr) {
        mSuites->supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(mBrush));
    }
}

PenAE::~PenAE() {
    if (mPen != nullptr) {
        mSuites->supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(mPen));
    }
}

PolygonAE::~PolygonAE() {
    if (mPath != nullptr) {
        mSuites->supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(mPath));
    }
}

// The first point starts the path with MoveTo, and every later point adds a straight segment from
// the previous one.
void PolygonAE::AddPoint(const Point& p) {
    if (!mHasFirstPoint) {
        Check(mSuites->path_suiteP->MoveTo(mPath, p.x, p.y), "nq::ui::PolygonAE::AddPoint",
              "Failed to call mSuites.path_suiteP->MoveTo(mPath, p.x, p.y)");
        mHasFirstPoint = true;
    } else {
        Check(mSuites->path_suiteP->LineTo(mPath, p.x, p.y), "nq::ui::PolygonAE::AddPoint",
              "Failed to call mSuites.path_suiteP->LineTo(mPath, p.x, p.y)");
    }
}

// Closes the current subpath back to the point passed first to AddPoint.
void PolygonAE::Close() {
    Check(mSuites->path_suiteP->Close(mPath), "nq::ui::PolygonAE::Close",
          "Failed to call mSuites.path_suiteP->Close(mPath)");
}

// Acquisition order is the app suite, the DrawBot suites, then the drawing reference for
// extra->contextH. The supplier and surface read from that reference are kept for all later draw
// calls.
GraphicsAE::GraphicsAE(ContentProvider* contentProvider, PF_EventExtra* extra)
    : Graphics(contentProvider), mExtra(extra) {
    constexpr const char* kFunction = "nq::ui::GraphicsAE::GraphicsAE";
    try {
        Check(AEFX_AcquireSuite(InData(), OutData(), kPFAppSuite, kPFAppSuiteVersion6, nullptr,
                                reinterpret_cast<void**>(&mAppSuite)),
              kFunction,
              "Failed to call AEFX_AcquireSuite(InData(), OutData(), kPFAppSuite, kPFAppSuiteVersion6, nullptr, "
              "(void**)&mAppSuite)");
        Check(AEFX_AcquireDrawbotSuites(InData(), OutData(), &mSuites), kFunction,
              "Failed to call AEFX_AcquireDrawbotSuites(InData(), OutData(), &mSuites)");
        // Set only after a successful acquire, so ReleaseSuites releases only what was taken.
        mDrawbotSuitesAcquired = true;

        {
            // Kept in its own block so that the custom-UI suite is released as soon as the
            // supplier and surface have been read.
            EffectCustomUISuite customUISuite;
            DRAWBOT_DrawRef drawing = nullptr;
            Check(customUISuite->PF_GetDrawingReference(extra->contextH, &drawing), kFunction,
                  "Failed to call (*customUISuite->PF_GetDrawingReference)(extra->contextH, &drawing)");
            Check(mSuites.drawbot_suiteP->GetSupplier(drawing, &mSupplier), kFunction,
                  "Failed to call mSuites.drawbot_suiteP->GetSupplier(drawing, &mSupplier)");
            Check(mSuites.drawbot_suiteP->GetSurface(drawing, &mSurface), kFunction,
                  "Failed to call mSuites.drawbot_suiteP->GetSurface(drawing, &mSurface)");
        }

        DRAWBOT_Boolean boolResult = false;
        Check(mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &boolResult), kFunction,
              "Failed to call mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &boolResult)");
        // A preferred ARGB layout must also be supported. Otherwise BGRA must be both preferred
        // and supported, and any other outcome throws. Straight, non-premultiplied alpha is chosen
        // in both cases.
        if (boolResult) {
            Check(mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &boolResult), kFunction,
                  "Failed to call mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &boolResult)");
            if (!boolResult) {
                NQ_THROW_IN(kFunction, kErrInternalStructDamaged, "The preferred pixels layout ARGB is not supported");
            }
            mPixelLayout = kDRAWBOT_PixelLayout_32ARGB_Straight;
        } else {
            DRAWBOT_Boolean prefersPixelLayoutBGRA = false;
            DRAWBOT_Boolean supportsPixelLayoutBGRA = false;
            Check(mSuites.supplier_suiteP->PrefersPixelLayoutBGRA(mSupplier, &prefersPixelLayoutBGRA), kFunction,
                  "Failed to call mSuites.supplier_suiteP->PrefersPixelLayoutBGRA( mSupplier, "
                  "&prefersPixelLayoutBGRA)");
            Check(mSuites.supplier_suiteP->SupportsPixelLayoutBGRA(mSupplier, &supportsPixelLayoutBGRA), kFunction,
                  "Failed to call mSuites.supplier_suiteP->SupportsPixelLayoutBGRA( mSupplier, "
                  "&supportsPixelLayoutBGRA)");
            if (!prefersPixelLayoutBGRA || !supportsPixelLayoutBGRA) {
                NQ_THROW_IN(kFunction, kErrInternalStructDamaged, "The preferred pixels layout BGRA is not supported");
            }
            mPixelLayout = kDRAWBOT_PixelLayout_32BGRA_Straight;
        }
    } catch (...) {
        ReleaseSuites();
        throw;
    }
}

GraphicsAE::~GraphicsAE() {
    ReleaseSuites();
}

// Each flag or pointer is cleared before its release, so a second call does nothing. Failures are
// reported quietly instead of thrown, which keeps this noexcept for the destructor.
void GraphicsAE::ReleaseSuites() noexcept {
    try {
        if (mDrawbotSuitesAcquired) {
            mDrawbotSuitesAcquired = false;
            Check(AEFX_ReleaseDrawbotSuites(InData(), OutData()), "nq::ui::GraphicsAE::~GraphicsAE",
                  "Failed to call AEFX_ReleaseDrawbotSuites(InData(), OutData())");
        }
        if (mAppSuite != nullptr) {
            mAppSuite = nullptr;
            Check(AEFX_ReleaseSuite(InData(), OutData(), kPFAppSuite, kPFAppSuiteVersion6, nullptr),
                  "nq::ui::GraphicsAE::~GraphicsAE",
                  "Failed to call AEFX_ReleaseSuite(InData(), OutData(), kPFAppSuite, kPFAppSuiteVersion6, nullptr)");
        }
    } catch (const std::exception& e) {
        detail::ReportQuietlyAE([&] { return std::string(e.what()); });
    } catch (...) {
        detail::ReportQuietlyAE([] { return std::string("Unexpected exception"); });
    }
}

// The background has its own host call. Indexes 1 to 7 map to host colour types, with several
// indexes sharing one, and any other index asks the host with PF_App_Color_NONE.
Color GraphicsAE::GetStandardColor(int index) {
    PF_App_Color cl{};
    if (index == kStandardColorBackground) {
        Check(mAppSuite->PF_AppGetBgColor(&cl), "nq::ui::GraphicsAE::GetStandardColor",
              "Failed to call (*mAppSuite->PF_AppGetBgColor)(&cl)");
    } else {
        PF_App_ColorType appColorType = PF_App_Color_NONE;
        switch (index) {
        case 1: appColorType = PF_App_Color_FRAME; break;
        case 2:
        case 3: appColorType = PF_App_Color_HILITE; break;
        case 4: appColorType = PF_App_Color_TEXT_DISABLED; break;
        case 5:
        case 6:
        case 7: appColorType = PF_App_Color_TEXT; break;
        default: break;
        }
        Check(mAppSuite->PF_AppGetColor(appColorType, &cl), "nq::ui::GraphicsAE::GetStandardColor",
              "Failed to call (*mAppSuite->PF_AppGetColor)(appColorType, &cl)");
    }
    // Host channels are 16-bit, so dividing by 65535 maps 65535 to 1.0 and 32768 to about 0.5.
    // Alpha is always 1.
    return {cl.red / 65535.0f, cl.green / 65535.0f, cl.blue / 65535.0f, 1.0f};
}

// The returned brush owns the DrawBot brush and releases it in ~BrushAE when the deleter runs.
BrushPtr GraphicsAE::MakeBrush(const Color& color) {
    const DRAWBOT_ColorRGBA drawbotColor = ToDrawbot(color);
    DRAWBOT_BrushRef brush = nullptr;
    Check(mSuites.supplier_suiteP->NewBrush(mSupplier, &drawbotColor, &brush), "nq::ui::GraphicsAE::MakeBrush",
          "Failed to call mSuites.supplier_suiteP->NewBrush(mSupplier, &drawbotColor, &brush)");
    return BrushPtr(new BrushAE(color, &mSuites, brush), [](Brush* b) { delete b; });
}

PenPtr GraphicsAE::MakePen(const Color& color, float thickness) {
    const DRAWBOT_ColorRGBA drawbotColor = ToDrawbot(color);
    DRAWBOT_PenRef pen = nullptr;
    Check(mSuites.supplier_suiteP->NewPen(mSupplier, &drawbotColor, thickness, &pen), "nq::ui::GraphicsAE::MakePen",
          "Failed to call mSuites.supplier_suiteP->NewPen( mSupplier, &drawbotColor, thickness, &pen)");
    return PenPtr(new PenAE(color, thickness, &mSuites, pen), [](Pen* p) { delete p; });
}

PolygonPtr GraphicsAE::MakePolygon() {
    DRAWBOT_PathRef path = nullptr;
    Check(mSuites.supplier_suiteP->NewPath(mSupplier, &path), "nq::ui::GraphicsAE::MakePolygon",
          "Failed to call mSuites.supplier_suiteP->NewPath(mSupplier, &path)");
    // The path starts empty; points are added through PolygonAE::AddPoint and the outline is ended
    // with Close.
    return PolygonPtr(new PolygonAE(&mSuites, path), [](Polygon* p) { delete p; });
}

void GraphicsAE::DrawLine(Point p1, Point p2, const Pen& pen) {
    constexpr const char* kFunction = "nq::ui::GraphicsAE::DrawLine";
    // The cast comes first, so a pen of another type throws before any path is made.
    const DRAWBOT_PenRef drawbotPen = As<PenAE>(pen).Get();
    TemporaryPath path(mSuites, mSupplier, kFunction);
    Check(mSuites.path_suiteP->MoveTo(path.Get(), p1.x, p1.y), kFunction,
          "Failed to call mSuites.path_suiteP->MoveTo(path, p1.x, p1.y)");
    Check(mSuites.path_suiteP->LineTo(path.Get(), p2.x, p2.y), kFunction,
          "Failed to call mSuites.path_suiteP->LineTo(path, p2.x, p2.y)");
    // The temporary path is released when path leaves scope, both after the stroke and when a
    // check throws.
    Check(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path.Get()), kFunction,
          "Failed to call mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)");
}

void GraphicsAE::DrawLineStrip(const std::vector<Point>& points, const Pen& pen) {
    constexpr const char* kFunction = "nq::ui::GraphicsAE::DrawLineStrip";
    const DRAWBOT_PenRef drawbotPen = As<PenAE>(pen).Get();
    // MoveTo needs a first point. A single point gives a path with no segments.
    if (points.empty()) {
        NQ_THROW_IN(kFunction, kErrInternalStructDamaged, "A line strip needs at least one point");
    }
    TemporaryPath path(mSuites, mSupplier, kFunction);
    auto it = points.begin();
    Check(mSuites.path_suiteP->MoveTo(path.Get(), it->x, it->y), kFunction,
          "Failed to call mSuites.path_suiteP->MoveTo(path, it->x, it->y)");
    for (++it; it != points.end(); ++it) {
        Check(mSuites.path_suiteP->LineTo(path.Get(), it->x, it->y), kFunction,
              "Failed to call mSuites.path_suiteP->LineTo(path, it->x, it->y)");
    }
    Check(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path.Get()), kFunction,
          "Failed to call mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)");
}

void GraphicsAE::FillRect(const Rect& rect, const Brush& brush) {
    constexpr const char* kFunction = "nq::ui::GraphicsAE::FillRect";
    const DRAWBOT_BrushRef drawbotBrush = As<BrushAE>(brush).Get();
    TemporaryPath path(mSuites, mSupplier, kFunction);
    const DRAWBOT_RectF32 drawbotRect = ToDrawbot(rect);
    Check(mSuites.path_suiteP->AddRect(path.Get(), &drawbotRect), kFunction,
          "Failed to call mSuites.path_suiteP->AddRect(path, &drawbotRect)");
    // The default fill rule is used for a plain rectangle. FillPolygon uses even-odd, under which
    // regions covered an even number of times by a self-crossing outline stay unfilled.
    Check(mSuites.surface_suiteP->FillPath(mSurface, drawbotBrush, path.Get(), kDRAWBOT_FillType_Default), kFunction,
          "Failed to call mSuites.surface_suiteP->FillPath( mSurface, drawbotBrush, path, kDRAWBOT_FillType_Default)");
}

void GraphicsAE::DrawRect(const Rect& rect, const Pen& pen) {
    constexpr const char* kFunction = "nq::ui::GraphicsAE::DrawRect";
    const DRAWBOT_PenRef drawbotPen = As<PenAE>(pen).Get();
    TemporaryPath path(mSuites, mSupplier, kFunction);
    const DRAWBOT_RectF32 drawbotRect = ToDrawbot(rect);
    Check(mSuites.path_suiteP->AddRect(path.Get(), &drawbotRect), kFunction,
          "Failed to call mSuites.path_suiteP->AddRect(path, &drawbotRect)");
    Check(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path.Get()), kFunction,
          "Failed to call mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)");
}

void GraphicsAE::FillPolygon(const Polygon& polygon, const Brush& brush) {
    const DRAWBOT_PathRef drawbotPath = As<PolygonAE>(polygon).Get();
    const DRAWBOT_BrushRef drawbotBrush = As<BrushAE>(brush).Get();
    Check(mSuites.surface_suiteP->FillPath(mSurface, drawbotBrush, drawbotPath, kDRAWBOT_FillType_EvenOdd),
          "nq::ui::GraphicsAE::FillPolygon",
          "Failed to call mSuites.surface_suiteP->FillPath( mSurface, drawbotBrush, drawbotPath, "
          "kDRAWBOT_FillType_EvenOdd)");
}

void GraphicsAE::DrawPolygon(const Polygon& polygon, const Pen& pen) {
    const DRAWBOT_PathRef drawbotPath = As<PolygonAE>(polygon).Get();
    const DRAWBOT_PenRef drawbotPen = As<PenAE>(pen).Get();
    Check(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, drawbotPath), "nq::ui::GraphicsAE::DrawPolygon",
          "Failed to call mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, drawbotPath)");
}

void GraphicsAE::FillGradientRect(const Rect& rect, const Color* oneColorPerColumn) {
    constexpr const char* kFunction = "nq::ui::GraphicsAE::FillGradientRect";
    const int width = static_cast<int>(rect.width);
    const int height = static_cast<int>(rect.height);
    if (width <= 0 || height <= 0) {
        return;
    }

    // The supplier's preference is queried again instead of reading mPixelLayout. The outcome
    // follows the same rules: ARGB if it is preferred and supported, else BGRA if it is preferred
    // and supported, else throw.
    DRAWBOT_PixelLayout layout = kDRAWBOT_PixelLayout_32ARGB_Straight;
    DRAWBOT_Boolean prefersARGB = false;
    Check(mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &prefersARGB), kFunction,
          "Failed to call mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &prefersARGB)");
    if (prefersARGB) {
        DRAWBOT_Boolean supportsARGB = false;
        Check(mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &supportsARGB), kFunction,
              "Failed to call mSuites.supplier_suiteP->SupportsPixelLayoutARGB( mSupplier, &supportsARGB)");
        if (!supportsARGB) {
            NQ_THROW_IN(kFunction, kErrInternalStructDamaged, "Failed to draw an UI image.");
        }
    } else {
        DRAWBOT_Boolean prefersBGRA = false;
        Check(mSuites.supplier_suiteP->PrefersPixelLayoutBGRA(mSupplier, &prefersBGRA), kFunction,
              "Failed to call mSuites.supplier_suiteP->PrefersPixelLayoutBGRA( mSupplier, &prefersBGRA)");
        if (!prefersBGRA) {
            NQ_THROW_IN(kFunction, kErrInternalStructDamaged, "Failed to draw an UI image.");
        }
        DRAWBOT_Boolean supportsBGRA = false;
        Check(mSuites.supplier_suiteP->SupportsPixelLayoutBGRA(mSupplier, &supportsBGRA), kFunction,
              "Failed to call mSuites.supplier_suiteP->SupportsPixelLayoutBGRA( mSupplier, &supportsBGRA)");
        if (!supportsBGRA) {
            NQ_THROW_IN(kFunction, kErrInternalStructDamaged, "Failed to draw an UI image.");
        }
        layout = kDRAWBOT_PixelLayout_32BGRA_Straight;
    }

    // Four bytes per pixel with no padding: width 3 and height 2 give rowBytes 12 and a 24-byte
    // buffer.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> buffer(rowBytes * static_cast<size_t>(height));
    for (int i = 0; i < width; ++i) {
        const Color& c = oneColorPerColumn[i];
        uint8_t* pixel = buffer.data() + static_cast<size_t>(i) * 4;
        const uint8_t r = ChannelByte(c.red);
        const uint8_t g = ChannelByte(c.green);
        const uint8_t b = ChannelByte(c.blue);
        // Pixels are fully opaque, and the channel bytes follow the order of the chosen layout.
        if (layout == kDRAWBOT_PixelLayout_32ARGB_Straight) {
            pixel[0] = 255;
            pixel[1] = r;
            pixel[2] = g;
            pixel[3] = b;
        } else {
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
            pixel[3] = 255;
        }
    }
    // Every row equals the first, so the first row is built once and copied into rows 1 to
    // height-1.
    for (int row = 1; row < height; ++row) {
        std::memcpy(buffer.data() + rowBytes * static_cast<size_t>(row), buffer.data(), rowBytes);
    }

    // gradientImage is released when it leaves scope, after DrawImage has returned.
    ImageAE gradientImage(mSuites, mSupplier, width, height, static_cast<int>(rowBytes), layout, buffer.data());
    const DRAWBOT_PointF32 origin{rect.x, rect.y};
    Check(mSuites.surface_suiteP->DrawImage(mSurface, gradientImage.Get(), &origin, 1.f), kFunction,
          "Failed to call mSuites.surface_suiteP->DrawImage(mSurface, gradientImage, &origin, 1.f)");
}

// image.pixels is read as width*height packed RGBA bytes, 4 per pixel with no row padding. The
// pixels are copied so that the swizzle never writes to the caller's data.
void GraphicsAE::DrawImage(Point origin, const ImageView& image) {
    if (image.IsEmpty()) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    const size_t size = rowBytes * static_cast<size_t>(image.height);
    std::vector<uint8_t> buffer(image.pixels, image.pixels + size);
    // RGBA source bytes are reordered to A,R,G,B or B,G,R,A. For any other layout the copy is
    // passed on unchanged.
    if (IsARGBLayout(mPixelLayout) || IsBGRALayout(mPixelLayout)) {
        const bool argb = IsARGBLayout(mPixelLayout);
        for (size_t i = 0; i < size; i += 4) {
            const uint8_t* src = image.pixels + i;
            uint8_t* dst = buffer.data() + i;
            if (argb) {
                dst[0] = src[3];
                dst[1] = src[0];
                dst[2] = src[1];
                dst[3] = src[2];
            } else {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = src[3];
            }
        }
    }
    ImageAE drawbotImage(mSuites, mSupplier, image.width, image.height, static_cast<int>(rowBytes), mPixelLayout,
                         buffer.data());
    const DRAWBOT_PointF32 drawbotOrigin{origin.x, origin.y};
    Check(mSuites.surface_suiteP->DrawImage(mSurface, drawbotImage.Get(), &drawbotOrigin, 1.f),
          "nq::ui::GraphicsAE::DrawImage",
          "Failed to call mSuites.surface_suiteP->DrawImage(mSurface, drawbotImage, &origin, 1.f)");
}

}  // namespace nq::ui
