/*
 * Emulates the host side of DrawBot custom UI drawing for effect plugins, rendering with cairo
 * onto an in-memory DrawingSurface that can be read back per pixel or saved as a PNG. Constructing
 * the single CustomUI registers the DrawBot, custom UI and app suites, and the suite functions
 * reach that instance through a global and do their work inside the host's suite call. A caller
 * brackets each draw event with BeginDraw and EndDraw for a context; between them the plugin gets
 * a drawing reference, creates pens, brushes, paths and images through the supplier, and draws
 * them through the surface. Drawings and objects are identified by their own addresses, and each
 * misuse the code detects is kept as a text problem that Problems reports.
 */
#include <NqHost/CustomUI.h>

#include "Core/SuiteCall.h"

#include <cairo.h>
#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <cstring>
#include <stdexcept>
#include <variant>

namespace nq::host {

// --- Surface --------------------------------------------------------------------------------

DrawingSurface::DrawingSurface(int width, int height, Rgba8 background)
    : mWidth(width), mHeight(height), mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    // cairo returns an error surface rather than null on failure, so the status is checked; the
    // surface is destroyed here because a constructor that throws never runs the destructor.
    if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) {
        const std::string status = cairo_status_to_string(cairo_surface_status(mSurface));
        cairo_surface_destroy(mSurface);
        throw std::runtime_error(fmt::format("Cannot make a {} x {} drawing surface: {}", width, height, status));
    }
    // Every new surface starts as a solid fill, so its pixels are defined before any drawing.
    Fill(background);
}

DrawingSurface::~DrawingSurface() {
    cairo_surface_destroy(mSurface);
}

// Gives the straight-alpha colour of one pixel; out-of-range coordinates throw instead of reading
// past the buffer.
Rgba8 DrawingSurface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        throw std::out_of_range(fmt::format("pixel ({}, {}) is outside the {} x {} surface", x, y, mWidth, mHeight));
    }
    // Flushing makes pending cairo drawing visible in the raw data before it is read.
    cairo_surface_flush(mSurface);
    // Rows are addressed by cairo's stride, which may be wider than width * 4 bytes.
    const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
    uint32_t word = 0;
    // An ARGB32 pixel is one native-endian 32-bit word with alpha in the top byte, so it is copied
    // into a word rather than read byte by byte.
    std::memcpy(&word, row + x * 4, 4);
    const uint32_t a = word >> 24;
    // Undoes premultiplication with rounding; for a stored channel of 100 at alpha 128, (100 * 255
    // + 64) / 128 gives 199. A fully transparent pixel reads as all zeros.
    auto unpremultiply = [a](uint32_t c) -> uint8_t {
        return a == 0 ? 0 : static_cast<uint8_t>((c * 255 + a / 2) / a);
    };
    return {unpremultiply((word >> 16) & 0xff), unpremultiply((word >> 8) & 0xff), unpremultiply(word & 0xff),
            static_cast<uint8_t>(a)};
}

void DrawingSurface::Fill(Rgba8 color) {
    cairo_t* cr = cairo_create(mSurface);
    // The SOURCE operator replaces pixels instead of blending over them, so a transparent colour
    // really clears the surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void DrawingSurface::SavePng(const std::filesystem::path& path) const {
    cairo_surface_flush(mSurface);
    // Failure to write is reported by throwing with cairo's status text, not by a return value.
    const cairo_status_t status = cairo_surface_write_to_png(mSurface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(fmt::format("Cannot write {}: {}", path.string(), cairo_status_to_string(status)));
    }
}

// --- DrawBot objects ------------------------------------------------------------------------

namespace {

// Kinds start at 1 so that 0 can mean "any kind" in FindObject.
enum Kind : int { kPen = 1, kBrush, kPath, kImage };

// Gives the word used in problem texts; 0 and unknown kinds read as "object".
const char* KindName(int kind) {
    switch (kind) {
    case kPen: return "pen";
    case kBrush: return "brush";
    case kPath: return "path";
    case kImage: return "image";
    default: return "object";
    }
}

// Path segments are recorded rather than drawn, so a path can be replayed on each fill or stroke
// that uses it.
struct MoveOp {
    double x, y;
};
struct LineOp {
    double x, y;
};
struct CurveOp {
    double x1, y1, x2, y2, x3, y3;
};
struct RectOp {
    double x, y, width, height;
};
struct CloseOp {};
using PathOp = std::variant<MoveOp, LineOp, CurveOp, RectOp, CloseOp>;

}  // namespace

// One live draw event: the context it belongs to and the cairo context drawing onto that event's
// DrawingSurface. The Drawing's own address is the DRAWBOT_DrawRef given to the plugin.
struct CustomUI::Drawing {
    PF_ContextH context = nullptr;
    cairo_t* cr = nullptr;
    // Stable addresses handed out as the drawing's supplier and surface.
    char supplier = 0;
    char surface = 0;
};

// Base of every DrawBot object; its address is the handle given to the plugin, kind holds a Kind
// value, drawing is set by AddObject to the event that created it, and references counts the
// plugin's holds, starting with the creator's one.
struct CustomUI::Object {
    virtual ~Object() = default;
    int kind = 0;
    Drawing* drawing = nullptr;
    int references = 1;
};

namespace {

struct PenObject : CustomUI::Object {
    DRAWBOT_ColorRGBA color{};
    float size = 1.0f;
};
struct BrushObject : CustomUI::Object {
    DRAWBOT_ColorRGBA color{};
};
struct PathObject : CustomUI::Object {
    std::vector<PathOp> ops;
};
struct ImageObject : CustomUI::Object {
    ~ImageObject() override {
        if (image != nullptr) {
            cairo_surface_destroy(image);
        }
    }
    cairo_surface_t* image = nullptr;
};

// The one live CustomUI, set by its constructor and cleared by its destructor; the suite functions
// get no context argument and find it here.
std::atomic<CustomUI*> gCurrent{nullptr};

// Runs one named suite call (the host's suite call: counted, faults
// injected, nothing thrown leaves it); without a CustomUI the call fails.
template <typename F>
A_Err UICall(const char* name, F&& body) {
    // Without a live CustomUI the body never runs and no suite call takes place.
    CustomUI* ui = gCurrent.load();
    if (ui == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return detail::SuiteCall(name, [&](Host&) -> A_Err { return body(*ui); });
}

// Looks the handle up with a kind check, so the downcast happens only on an object of the matching
// kind; otherwise FindObject records the problem and gives null.
template <typename T>
T* Typed(CustomUI& ui, const void* reference, int kind, const char* call) {
    return static_cast<T*>(ui.FindObject(reference, kind, call));
}

// Starts a fresh cairo path and rebuilds it from the recorded segments; cairo_fill and
// cairo_stroke consume the path, so each draw replays it.
void Replay(cairo_t* cr, const PathObject& path) {
    cairo_new_path(cr);
    for (const PathOp& op : path.ops) {
        std::visit(
            [cr](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, MoveOp>) {
                    cairo_move_to(cr, o.x, o.y);
                } else if constexpr (std::is_same_v<T, LineOp>) {
                    cairo_line_to(cr, o.x, o.y);
                } else if constexpr (std::is_same_v<T, CurveOp>) {
                    cairo_curve_to(cr, o.x1, o.y1, o.x2, o.y2, o.x3, o.y3);
                } else if constexpr (std::is_same_v<T, RectOp>) {
                    cairo_rectangle(cr, o.x, o.y, o.width, o.height);
                } else {
                    cairo_close_path(cr);
                }
            },
            op);
    }
}

// DrawBot colour channels are floats and are passed straight to cairo, so they are taken to be in
// the 0 to 1 range.
void SetColor(cairo_t* cr, const DRAWBOT_ColorRGBA& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// A LineTo without a current point starts the path there, as a MoveTo.
bool HasCurrentPoint(const PathObject& path) {
    return !path.ops.empty();
}

// --- The suites -----------------------------------------------------------------------------

A_Err GetSupplier(DRAWBOT_DrawRef drawRef, DRAWBOT_SupplierRef* supplier) {
    return UICall("GetSupplier", [&](CustomUI& ui) -> A_Err {
        CustomUI::Drawing* drawing = ui.FindDrawing(drawRef, "GetSupplier");
        if (drawing == nullptr || supplier == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(&drawing->supplier);
        return A_Err_NONE;
    });
}

A_Err GetSurface(DRAWBOT_DrawRef drawRef, DRAWBOT_SurfaceRef* surface) {
    return UICall("GetSurface", [&](CustomUI& ui) -> A_Err {
        CustomUI::Drawing* drawing = ui.FindDrawing(drawRef, "GetSurface");
        if (drawing == nullptr || surface == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(&drawing->surface);
        return A_Err_NONE;
    });
}

// Turns a supplier handle back into its Drawing by subtracting the member's offset.
CustomUI::Drawing* SupplierDrawing(CustomUI& ui, DRAWBOT_SupplierRef supplier, const char* call) {
    // The supplier is the drawing's `supplier` member.
    auto* address = reinterpret_cast<char*>(supplier);
    if (address == nullptr) {
        ui.NoteMisuse(fmt::format("{} without a supplier", call));
        return nullptr;
    }
    // FindDrawing only compares this address with the live drawings, so a foreign supplier is
    // rejected without being dereferenced.
    return ui.FindDrawing(address - offsetof(CustomUI::Drawing, supplier), call);
}

CustomUI::Drawing* SurfaceDrawing(CustomUI& ui, DRAWBOT_SurfaceRef surface, const char* call) {
    auto* address = reinterpret_cast<char*>(surface);
    if (address == nullptr) {
        ui.NoteMisuse(fmt::format("{} without a surface", call));
        return nullptr;
    }
    // As for suppliers, the computed address is only compared against live drawings.
    return ui.FindDrawing(address - offsetof(CustomUI::Drawing, surface), call);
}

// Shared path for every New call: resolve the drawing, let fill validate and set the object up,
// then register it. If fill refuses, the new object is dropped and the plugin gets no handle.
template <typename T>
A_Err NewObject(const char* call, DRAWBOT_SupplierRef supplier, DRAWBOT_ObjectRef* out,
                const std::function<bool(T&)>& fill) {
    return UICall(call, [&](CustomUI& ui) -> A_Err {
        CustomUI::Drawing* drawing = SupplierDrawing(ui, supplier, call);
        if (drawing == nullptr || out == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        auto object = std::make_unique<T>();
        if (!fill(*object)) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *out = reinterpret_cast<DRAWBOT_ObjectRef>(ui.AddObject(*drawing, std::move(object)));
        return A_Err_NONE;
    });
}

A_Err NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, float size, DRAWBOT_PenRef* pen) {
    return NewObject<PenObject>("NewPen", supplier, pen, [&](PenObject& object) {
        // Written as !(size >= 0) so that a NaN size is refused along with negative ones.
        if (color == nullptr || !(size >= 0.0f)) {
            return false;
        }
        object.kind = kPen;
        object.color = *color;
        object.size = size;
        return true;
    });
}

A_Err NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush) {
    return NewObject<BrushObject>("NewBrush", supplier, brush, [&](BrushObject& object) {
        if (color == nullptr) {
            return false;
        }
        object.kind = kBrush;
        object.color = *color;
        return true;
    });
}

A_Err NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path) {
    return NewObject<PathObject>("NewPath", supplier, path, [](PathObject& object) {
        object.kind = kPath;
        return true;
    });
}

// One straight-alpha RGBA pixel from a buffer pixel of the layout.
bool ReadPixel(DRAWBOT_PixelLayout layout, const uint8_t* p, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a,
               bool& premultiplied) {
    premultiplied = false;
    switch (layout) {
    // This layout skips byte 0 and reads colour from bytes 1 to 3, always giving full alpha; 32BGR
    // likewise ignores byte 3.
    case kDRAWBOT_PixelLayout_32RGB: a = 255, r = p[1], g = p[2], b = p[3]; return true;
    case kDRAWBOT_PixelLayout_32BGR: b = p[0], g = p[1], r = p[2], a = 255; return true;
    case kDRAWBOT_PixelLayout_32ARGB_Straight: a = p[0], r = p[1], g = p[2], b = p[3]; return true;
    case kDRAWBOT_PixelLayout_32ARGB_Premul:
        a = p[0], r = p[1], g = p[2], b = p[3];
        premultiplied = true;
        return true;
    case kDRAWBOT_PixelLayout_32BGRA_Straight: b = p[0], g = p[1], r = p[2], a = p[3]; return true;
    case kDRAWBOT_PixelLayout_32BGRA_Premul:
        b = p[0], g = p[1], r = p[2], a = p[3];
        premultiplied = true;
        return true;
    default: return false;
    }
}

A_Err NewImageFromBuffer(DRAWBOT_SupplierRef supplier, int width, int height, int rowBytes, DRAWBOT_PixelLayout layout,
                         const void* data, DRAWBOT_ImageRef* image) {
    return NewObject<ImageObject>("NewImageFromBuffer", supplier, image, [&](ImageObject& object) {
        // The range check depends on the six supported layouts lying contiguously between 32RGB
        // and 32BGRA_Premul, and it is also why ReadPixel's result is not checked below.
        if (width <= 0 || height <= 0 || data == nullptr || rowBytes < width * 4 ||
            layout < kDRAWBOT_PixelLayout_32RGB || layout > kDRAWBOT_PixelLayout_32BGRA_Premul) {
            return false;
        }
        object.kind = kImage;
        object.image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(object.image) != CAIRO_STATUS_SUCCESS) {
            // Returning false drops the object, and the ImageObject destructor destroys this
            // failed surface.
            return false;
        }
        unsigned char* pixels = cairo_image_surface_get_data(object.image);
        const int stride = cairo_image_surface_get_stride(object.image);
        for (int y = 0; y < height; ++y) {
            // Source rows are stepped by rowBytes, which may exceed width * 4; the size_t casts
            // keep y * rowBytes from being computed in int.
            const auto* src = static_cast<const uint8_t*>(data) + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
            for (int x = 0; x < width; ++x) {
                uint8_t r = 0, g = 0, b = 0, a = 0;
                bool premultiplied = false;
                ReadPixel(layout, src + x * 4, r, g, b, a, premultiplied);
                // Straight input is premultiplied with rounding to match cairo's storage; a red of
                // 200 at alpha 128 becomes (200 * 128 + 127) / 255 = 100. Premultiplied input is
                // stored as given.
                auto pm = [&](uint8_t c) -> uint32_t {
                    return premultiplied ? c : static_cast<uint32_t>((c * a + 127) / 255);
                };
                const uint32_t word = (static_cast<uint32_t>(a) << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
                std::memcpy(pixels + y * stride + x * 4, &word, 4);
            }
        }
        // Tells cairo the pixel data was written directly, so it drops any cached copy.
        cairo_surface_mark_dirty(object.image);
        return true;
    });
}

// The four layout queries differ only in which PixelLayoutSupport flag they report, chosen through
// the member pointer.
A_Err LayoutAnswer(const char* call, DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* answer,
                   bool PixelLayoutSupport::*field) {
    return UICall(call, [&](CustomUI& ui) -> A_Err {
        // The supplier is resolved only to check that it belongs to a live drawing; the answer
        // itself does not depend on it.
        if (SupplierDrawing(ui, supplier, call) == nullptr || answer == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *answer = ui.Layouts().*field ? 1 : 0;
        return A_Err_NONE;
    });
}

A_Err SupportsPixelLayoutBGRA(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* answer) {
    return LayoutAnswer("SupportsPixelLayoutBGRA", supplier, answer, &PixelLayoutSupport::supportsBGRA);
}
A_Err PrefersPixelLayoutBGRA(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* answer) {
    return LayoutAnswer("PrefersPixelLayoutBGRA", supplier, answer, &PixelLayoutSupport::prefersBGRA);
}
A_Err SupportsPixelLayoutARGB(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* answer) {
    return LayoutAnswer("SupportsPixelLayoutARGB", supplier, answer, &PixelLayoutSupport::supportsARGB);
}
A_Err PrefersPixelLayoutARGB(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* answer) {
    return LayoutAnswer("PrefersPixelLayoutARGB", supplier, answer, &PixelLayoutSupport::prefersARGB);
}

A_Err RetainObject(DRAWBOT_ObjectRef reference) {
    return UICall("RetainObject", [&](CustomUI& ui) -> A_Err {
        // Kind 0 accepts any object kind, since retaining and releasing work the same for all of
        // them.
        CustomUI::Object* object = ui.FindObject(reference, 0, "RetainObject");
        if (object == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        ++object->references;
        return A_Err_NONE;
    });
}

A_Err ReleaseObject(DRAWBOT_ObjectRef reference) {
    return UICall("ReleaseObject", [&](CustomUI& ui) { return ui.ReleaseObject(reference); });
}

// Any fill type other than even-odd is filled with the nonzero winding rule.
A_Err FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brushRef, DRAWBOT_PathRef pathRef, DRAWBOT_FillType type) {
    return UICall("FillPath", [&](CustomUI& ui) -> A_Err {
        CustomUI::Drawing* drawing = SurfaceDrawing(ui, surface, "FillPath");
        auto* brush = Typed<BrushObject>(ui, brushRef, kBrush, "FillPath");
        auto* path = Typed<PathObject>(ui, pathRef, kPath, "FillPath");
        if (drawing == nullptr || brush == nullptr || path == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        Replay(drawing->cr, *path);
        cairo_set_fill_rule(drawing->cr,
                            type == kDRAWBOT_FillType_EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        SetColor(drawing->cr, brush->color);
        cairo_fill(drawing->cr);
        return A_Err_NONE;
    });
}

A_Err StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef penRef, DRAWBOT_PathRef pathRef) {
    return UICall("StrokePath", [&](CustomUI& ui) -> A_Err {
        CustomUI::Drawing* drawing = SurfaceDrawing(ui, surface, "StrokePath");
        auto* pen = Typed<PenObject>(ui, penRef, kPen, "StrokePath");
        auto* path = Typed<PathObject>(ui, pathRef, kPath, "StrokePath");
        if (drawing == nullptr || pen == nullptr || path == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        Replay(drawing->cr, *path);
        // The pen size becomes the line width; cap and join stay as BeginDraw set them.
        cairo_set_line_width(drawing->cr, pen->size);
        SetColor(drawing->cr, pen->color);
        cairo_stroke(drawing->cr);
        return A_Err_NONE;
    });
}

A_Err DrawImage(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef imageRef, const DRAWBOT_PointF32* origin, float alpha) {
    return UICall("DrawImage", [&](CustomUI& ui) -> A_Err {
        CustomUI::Drawing* drawing = SurfaceDrawing(ui, surface, "DrawImage");
        auto* image = Typed<ImageObject>(ui, imageRef, kImage, "DrawImage");
        if (drawing == nullptr || image == nullptr || origin == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Save and restore keep the image source and its filter from carrying over to later fills
        // and strokes.
        cairo_save(drawing->cr);
        cairo_set_source_surface(drawing->cr, image->image, origin->x, origin->y);
        // Nearest filtering copies image pixels without smoothing, even at a fractional origin.
        cairo_pattern_set_filter(cairo_get_source(drawing->cr), CAIRO_FILTER_NEAREST);
        // The alpha argument scales the whole image's opacity.
        cairo_paint_with_alpha(drawing->cr, alpha);
        cairo_restore(drawing->cr);
        return A_Err_NONE;
    });
}

// Appends one recorded segment to a live path after checking that the handle is a path.
template <typename Op>
A_Err AddOp(const char* call, DRAWBOT_PathRef pathRef, Op op) {
    return UICall(call, [&](CustomUI& ui) -> A_Err {
        auto* path = Typed<PathObject>(ui, pathRef, kPath, call);
        if (path == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        path->ops.emplace_back(op);
        return A_Err_NONE;
    });
}

A_Err MoveTo(DRAWBOT_PathRef path, float x, float y) {
    return AddOp("MoveTo", path, MoveOp{x, y});
}

A_Err LineTo(DRAWBOT_PathRef pathRef, float x, float y) {
    return UICall("LineTo", [&](CustomUI& ui) -> A_Err {
        auto* path = Typed<PathObject>(ui, pathRef, kPath, "LineTo");
        if (path == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (HasCurrentPoint(*path)) {
            path->ops.emplace_back(LineOp{x, y});
        } else {
            // Recording a MoveTo here keeps the replayed path from starting with a line that has
            // no start point in cairo.
            path->ops.emplace_back(MoveOp{x, y});
        }
        return A_Err_NONE;
    });
}

A_Err BezierTo(DRAWBOT_PathRef path, const DRAWBOT_PointF32* p1, const DRAWBOT_PointF32* p2,
               const DRAWBOT_PointF32* p3) {
    // Null points are refused before UICall, so these calls return without a suite call and
    // without needing a CustomUI; AddRect does the same below.
    if (p1 == nullptr || p2 == nullptr || p3 == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return AddOp("BezierTo", path, CurveOp{p1->x, p1->y, p2->x, p2->y, p3->x, p3->y});
}

A_Err AddRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect) {
    if (rect == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The rectangle's left and top become the cairo rectangle's origin.
    return AddOp("AddRect", path, RectOp{rect->left, rect->top, rect->width, rect->height});
}

A_Err Close(DRAWBOT_PathRef path) {
    return AddOp("Close", path, CloseOp{});
}

A_Err GetDrawingReferenceCall(const PF_ContextH context, DRAWBOT_DrawRef* reference) {
    return UICall("PF_GetDrawingReference",
                  [&](CustomUI& ui) { return ui.GetDrawingReference(context, reference); });
}

A_Err AppGetBgColor(PF_App_Color* color) {
    return UICall("PF_AppGetBgColor", [&](CustomUI& ui) -> A_Err {
        if (color == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *color = ui.GetBackgroundColor();
        return A_Err_NONE;
    });
}

A_Err AppGetColor(PF_App_ColorType type, PF_App_Color* color) {
    return UICall("PF_AppGetColor", [&](CustomUI& ui) -> A_Err {
        if (color == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *color = ui.GetColor(type);
        return A_Err_NONE;
    });
}

// Each table lists the functions in the order of its suite struct's members. The tables have
// static storage, so the registered addresses outlive any CustomUI.
const DRAWBOT_DrawbotSuite1 kDrawSuite{GetSupplier, GetSurface};
const DRAWBOT_SupplierSuite1 kSupplierSuite{NewPen,
                                            NewBrush,
                                            NewImageFromBuffer,
                                            NewPath,
                                            SupportsPixelLayoutBGRA,
                                            PrefersPixelLayoutBGRA,
                                            SupportsPixelLayoutARGB,
                                            PrefersPixelLayoutARGB,
                                            RetainObject,
                                            ReleaseObject};
const DRAWBOT_SurfaceSuite1 kSurfaceSuite{FillPath, StrokePath, DrawImage};
const DRAWBOT_PathSuite1 kPathSuite{MoveTo, LineTo, BezierTo, AddRect, Close};
const PF_EffectCustomUISuite2 kCustomUISuite{GetDrawingReferenceCall};
const PF_AppSuite6 kAppSuite6{AppGetBgColor, AppGetColor};

}  // namespace

// --- CustomUI -------------------------------------------------------------------------------

CustomUI::CustomUI(Host& host) {
    // The compare-exchange lets only one CustomUI exist at a time; a second one throws while the
    // first is alive.
    CustomUI* expected = nullptr;
    if (!gCurrent.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one nq::host::CustomUI may exist at a time");
    }
    // Default interface colours of a dark panel.
    mColors[PF_App_Color_NONE] = {0x8080, 0x8080, 0x8080};
    mColors[PF_App_Color_FRAME] = {0x1a1a, 0x1a1a, 0x1a1a};
    mColors[PF_App_Color_TEXT] = {0xc8c8, 0xc8c8, 0xc8c8};
    mColors[PF_App_Color_HILITE] = {0x2d2d, 0x8c8c, 0xebeb};
    mColors[PF_App_Color_TEXT_DISABLED] = {0x7878, 0x7878, 0x7878};
    SuiteRegistry& suites = host.Suites();
    // A later CustomUI on the same host finds the suites already there and does not register them
    // twice.
    const auto registerOnce = [&suites](const char* name, int32_t version, const void* table) {
        if (!suites.IsRegistered(name, version)) {
            suites.Register(name, version, table);
        }
    };
    registerOnce(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &kDrawSuite);
    registerOnce(kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &kSupplierSuite);
    registerOnce(kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version1, &kSurfaceSuite);
    registerOnce(kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, &kPathSuite);
    registerOnce(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2, &kCustomUISuite);
    registerOnce(kPFAppSuite, kPFAppSuiteVersion6, &kAppSuite6);
}

// Frees the cairo contexts of draw events that never ended and drops every remaining object, then
// frees the global slot for a new CustomUI.
CustomUI::~CustomUI() {
    std::lock_guard lock(mMutex);
    for (auto& [context, drawing] : mDrawings) {
        cairo_destroy(drawing->cr);
    }
    mObjects.clear();
    gCurrent = nullptr;
}

CustomUI& CustomUI::Current() {
    CustomUI* ui = gCurrent.load();
    if (ui == nullptr) {
        throw std::logic_error("No nq::host::CustomUI exists");
    }
    return *ui;
}

void CustomUI::SetBackgroundColor(PF_App_Color color) {
    std::lock_guard lock(mMutex);
    mBackground = color;
}

void CustomUI::SetColor(PF_App_ColorType type, PF_App_Color color) {
    std::lock_guard lock(mMutex);
    mColors[type] = color;
}

PF_App_Color CustomUI::GetBackgroundColor() const {
    std::lock_guard lock(mMutex);
    return mBackground;
}

PF_App_Color CustomUI::GetColor(PF_App_ColorType type) const {
    std::lock_guard lock(mMutex);
    // Each lookup is recorded in order, duplicates included, for AskedColorTypes.
    mAskedColorTypes.push_back(type);
    const auto found = mColors.find(type);
    // Types without a colour of their own get the NONE colour set in the constructor.
    return found != mColors.end() ? found->second : mColors.at(PF_App_Color_NONE);
}

std::vector<PF_App_ColorType> CustomUI::AskedColorTypes() const {
    std::lock_guard lock(mMutex);
    return mAskedColorTypes;
}

// The drawing is heap-allocated so that its address, and those of its supplier and surface
// members, stay fixed while other entries come and go. A context may hold only one draw event at a
// time.
void CustomUI::BeginDraw(PF_ContextH context, DrawingSurface& surface) {
    std::lock_guard lock(mMutex);
    if (mDrawings.count(context) != 0) {
        throw std::logic_error("the context is drawing already");
    }
    auto drawing = std::make_unique<Drawing>();
    drawing->context = context;
    drawing->cr = cairo_create(surface.Get());
    // Butt caps and miter joins are set for every stroke drawn during the event.
    cairo_set_line_cap(drawing->cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(drawing->cr, CAIRO_LINE_JOIN_MITER);
    mDrawings.emplace(context, std::move(drawing));
}

// Ending a context that is not drawing does nothing. Objects still alive from this event are
// discarded, each one noted as a problem.
void CustomUI::EndDraw(PF_ContextH context) {
    std::lock_guard lock(mMutex);
    const auto found = mDrawings.find(context);
    if (found == mDrawings.end()) {
        return;
    }
    Drawing* drawing = found->second.get();
    for (auto it = mObjects.begin(); it != mObjects.end();) {
        if (it->second->drawing == drawing) {
            mProblems.push_back(fmt::format("a DrawBot {} was not released by the end of its draw event",
                                            KindName(it->second->kind)));
            it = mObjects.erase(it);
        } else {
            ++it;
        }
    }
    // Pending drawing is flushed into the target surface before its cairo context is destroyed.
    cairo_surface_flush(cairo_get_target(drawing->cr));
    cairo_destroy(drawing->cr);
    mDrawings.erase(found);
}

A_Err CustomUI::GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* reference) {
    std::lock_guard lock(mMutex);
    if (reference == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const auto found = mDrawings.find(context);
    if (found == mDrawings.end()) {
        mProblems.push_back("PF_GetDrawingReference outside a draw event of the context");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *reference = reinterpret_cast<DRAWBOT_DrawRef>(found->second.get());
    return A_Err_NONE;
}

// Searches by value because drawings are keyed by context, not by address; a miss is recorded as a
// problem naming the call.
CustomUI::Drawing* CustomUI::FindDrawing(const void* reference, const char* call) {
    std::lock_guard lock(mMutex);
    for (auto& [context, drawing] : mDrawings) {
        if (drawing.get() == reference) {
            return drawing.get();
        }
    }
    mProblems.push_back(fmt::format("{} with a drawing reference that is not drawing now", call));
    return nullptr;
}

CustomUI::Object* CustomUI::FindObject(const void* reference, int kind, const char* call) {
    std::lock_guard lock(mMutex);
    const auto found = mObjects.find(reference);
    if (found == mObjects.end()) {
        mProblems.push_back(fmt::format("{} with a {} that is not alive", call, KindName(kind)));
        return nullptr;
    }
    // A kind of 0 skips the kind check, so any live object matches.
    if (kind != 0 && found->second->kind != kind) {
        mProblems.push_back(fmt::format("{} with a {} where a {} belongs", call, KindName(found->second->kind),
                                        KindName(kind)));
        return nullptr;
    }
    return found->second.get();
}

// Takes ownership, ties the object to its draw event so EndDraw can collect it, and keys it by its
// own address.
CustomUI::Object* CustomUI::AddObject(Drawing& drawing, std::unique_ptr<Object> object) {
    std::lock_guard lock(mMutex);
    object->drawing = &drawing;
    Object* added = object.get();
    mObjects.emplace(added, std::move(object));
    return added;
}

A_Err CustomUI::ReleaseObject(DRAWBOT_ObjectRef reference) {
    std::lock_guard lock(mMutex);
    const auto found = mObjects.find(reference);
    if (found == mObjects.end()) {
        mProblems.push_back("ReleaseObject of an object that is not alive");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The object is destroyed only when the last reference is released; an ImageObject frees its
    // cairo surface then.
    if (--found->second->references == 0) {
        mObjects.erase(found);
    }
    return A_Err_NONE;
}

void CustomUI::NoteMisuse(std::string text) {
    std::lock_guard lock(mMutex);
    mProblems.push_back(std::move(text));
}

size_t CustomUI::LiveObjectCount() const {
    std::lock_guard lock(mMutex);
    return mObjects.size();
}

// Returns a copy with summary lines for draw events still open and objects still alive, without
// changing the stored problems.
std::vector<std::string> CustomUI::Problems() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> problems = mProblems;
    if (!mDrawings.empty()) {
        problems.push_back(fmt::format("{} draw event(s) never ended", mDrawings.size()));
    }
    if (!mObjects.empty()) {
        problems.push_back(fmt::format("{} DrawBot object(s) alive", mObjects.size()));
    }
    return problems;
}

}  // namespace nq::host
