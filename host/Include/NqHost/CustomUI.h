#pragma once

// The host's custom-UI drawing: the DrawBot suites (draw, supplier, surface,
// path) painting with Cairo into a window's pixels, the custom-UI suite that
// hands a context its drawing reference during a draw event, and the
// application suite's user-interface colours (version 6).
//
// A CustomUI registers those suites with the live Host when made; the suite
// functions reach it through CustomUI::Current(), so one may live at a time.
// Every suite function is a named call of the host's call monitor (its
// function name: "NewPen", "StrokePath", "PF_AppGetColor", ...), so any can
// be made to fail. DrawBot objects (pens, brushes, paths, images) are
// checked on every use: an object the host did not make, one of another
// kind or one already released is refused with PF_Err_BAD_CALLBACK_PARAM
// and recorded as misuse; objects still alive when their draw event ends
// are recorded as leaks. Used from the thread that sends the events.

#include <NqHost/Host.h>

#include <AE_AppSuite.h>
#include <AE_EffectUI.h>
#include <DrawbotSuite.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace nq::host {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

// A window's pixels: a Cairo image (32-bit, premultiplied) read back as
// straight RGBA bytes.
class DrawingSurface {
public:
    DrawingSurface(int width, int height, Rgba8 background);
    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // std::out_of_range outside the surface.
    Rgba8 Pixel(int x, int y) const;
    void Fill(Rgba8 color);
    // Writes a PNG file; std::runtime_error naming the path when it fails.
    void SavePng(const std::filesystem::path& path) const;

    cairo_surface_t* Get() const { return mSurface; }

private:
    int mWidth;
    int mHeight;
    cairo_surface_t* mSurface;
};

// Which 32-bit image layouts the drawing supplier prefers and supports.
struct PixelLayoutSupport {
    bool prefersARGB = false;
    bool supportsARGB = true;
    bool prefersBGRA = true;
    bool supportsBGRA = true;
};

class CustomUI {
public:
    // Fails (std::logic_error) when another CustomUI is alive.
    explicit CustomUI(Host& host);
    ~CustomUI();
    CustomUI(const CustomUI&) = delete;
    CustomUI& operator=(const CustomUI&) = delete;

    // The live CustomUI; std::logic_error when there is none.
    static CustomUI& Current();

    // The colours of the application suite: the panel background and the
    // colours by type (a type without its own colour gives the NONE one).
    void SetBackgroundColor(PF_App_Color color);
    void SetColor(PF_App_ColorType type, PF_App_Color color);
    PF_App_Color GetBackgroundColor() const;
    PF_App_Color GetColor(PF_App_ColorType type) const;
    // Every type the application suite was asked for, in order.
    std::vector<PF_App_ColorType> AskedColorTypes() const;

    PixelLayoutSupport& Layouts() { return mLayouts; }

    // The drawing of a context's draw event: from BeginDraw to EndDraw the
    // custom-UI suite hands the context a reference drawing into `surface`.
    // EndDraw records every object of the drawing still alive as a leak and
    // frees it.
    void BeginDraw(PF_ContextH context, DrawingSurface& surface);
    void EndDraw(PF_ContextH context);

    // DrawBot objects alive now.
    size_t LiveObjectCount() const;
    // Leaks, misuse and drawings never ended; empty when clean.
    std::vector<std::string> Problems() const;

    // --- Entry points of the suites (the suite tables call these) ----------
    struct Drawing;
    struct Object;
    A_Err GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* reference);
    Drawing* FindDrawing(const void* reference, const char* call);
    Object* FindObject(const void* reference, int kind, const char* call);
    Object* AddObject(Drawing& drawing, std::unique_ptr<Object> object);
    A_Err ReleaseObject(DRAWBOT_ObjectRef reference);
    void NoteMisuse(std::string text);

private:
    mutable std::mutex mMutex;
    PF_App_Color mBackground{0x3333, 0x3333, 0x3333};
    std::map<PF_App_ColorType, PF_App_Color> mColors;
    mutable std::vector<PF_App_ColorType> mAskedColorTypes;
    PixelLayoutSupport mLayouts;
    std::map<PF_ContextH, std::unique_ptr<Drawing>> mDrawings;
    std::map<const void*, std::unique_ptr<Object>> mObjects;
    std::vector<std::string> mProblems;
};

}  // namespace nq::host
