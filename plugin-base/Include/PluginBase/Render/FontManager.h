#pragma once

// Holds the FreeType library of a device. Made by the device's constructor;
// its deleter calls Cleanup before freeing it.

struct FT_LibraryRec_;

namespace nq::render {

class FontManager {
public:
    // Throws nq::Exception "Failed to call free type function with error {}: {}"
    // when FreeType does not initialise.
    FontManager();
    ~FontManager();

    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Shuts FreeType down; a failure is reported through the host-message
    // path, never thrown. Safe to call more than once.
    void Cleanup() noexcept;

    FT_LibraryRec_* GetLibrary() const noexcept { return mLibrary; }

private:
    FT_LibraryRec_* mLibrary = nullptr;
};

}  // namespace nq::render
