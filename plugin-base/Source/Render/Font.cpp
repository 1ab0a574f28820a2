#include <PluginBase/Render/FontManager.h>

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>

namespace nq::render {

namespace {

// FreeType's text for an error code; FreeType built without error strings
// has none, so the code stands in for it.
std::string FreeTypeErrorText(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : fmt::format("FreeType error {}", error);
}

}  // namespace

FontManager::FontManager() {
    mLibrary = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&mLibrary); error != 0) {
        mLibrary = nullptr;
        NQ_THROW("Failed to call free type function with error {}: {}", FreeTypeErrorText(error),
                 "FT_Init_FreeType(&mLibrary)");
    }
}

FontManager::~FontManager() { Cleanup(); }

void FontManager::Cleanup() noexcept {
    if (!mLibrary) {
        return;
    }
    FT_Library library = mLibrary;
    mLibrary = nullptr;
    // Runs while the owner is destroyed: a failure is reported to the host,
    // never thrown.
    ReportExceptions([&] {
        if (const FT_Error error = FT_Done_FreeType(library); error != 0) {
            NQ_THROW("Failed to call free type function with error {}: {}", FreeTypeErrorText(error),
                     "FT_Done_FreeType(mLibrary)");
        }
    });
}

}  // namespace nq::render
