#pragma once

// The pictures of image controls, decoded from image files stored in the
// library (nq::BinFileLoader): the version logo, in a variant for dark and
// one for light panel backgrounds ("Assets/LogoDark.png",
// "Assets/LogoLight.png" in the framework's files, 180 x 42 RGBA).
//
// Each file is decoded once, on first use, and kept decoded (8-bit RGBA) as
// long as the provider; the views handed out point into the kept pixels.
// One mutex serialises every lookup and decode: the logo's height is asked
// for while the parameters are described (a host call's thread) and the
// pictures while controls are drawn (the user-interface thread).

#include <PluginBase/Misc/ImageFile.h>
#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/ParameterLogoSource.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace nq {
class BinFileLoader;
}

namespace nq::ui {

class EmbeddedContentProvider : public ContentProvider, public ParameterLogoSource {
public:
    static constexpr const char* kLogoDarkPath = "Assets/LogoDark.png";
    static constexpr const char* kLogoLightPath = "Assets/LogoLight.png";

    // loader (not owned, may be null: no pictures) must outlive the provider.
    explicit EmbeddedContentProvider(const BinFileLoader* loader);

    // The logo when parameterIndex is the VersionInfo parameter's; empty for
    // every other parameter and while no parameter shows the logo. The
    // getter is not used.
    ImageView GetImage(ParameterCurrentValueGetter& getter, int32_t parameterIndex, bool darkBackground) override;
    // The logo for a dark (light lettering) or a light background.
    ImageView GetLogo(bool dark) const;

    // The description index of the VersionInfo parameter, -1 for none.
    void SetLogoParameterIndex(int32_t index) override { mLogoParameterIndex = index; }
    int32_t GetLogoParameterIndex() const override { return mLogoParameterIndex; }
    // The dark logo's height; 0 while no parameter shows the logo.
    int32_t GetLogoHeight() const override;

    // The decoded picture of a stored file (framework or plug-in files),
    // from the cache or decoded into it: ".png" and ".jpg"/".jpeg" (any
    // case) are decoded, any other extension gives the empty picture and
    // caches nothing; so does a provider without a loader. '\' and '/'
    // name the same entry. A file the loader does not hold or that does not
    // decode fails with the loader's or the decoder's message, caching
    // nothing.
    ImageView LoadCachedImage(const std::filesystem::path& path, bool frameworkFiles) const;

    // How many pictures were decoded so far.
    int32_t GetDecodeCount() const;

private:
    const BinFileLoader* mLoader;
    int32_t mLogoParameterIndex = -1;
    mutable std::mutex mMutex;
    mutable std::unordered_map<std::string, DecodedImage> mCache;
    mutable int32_t mDecodeCount = 0;
};

// The file name's extension, the dot included, lower-cased byte by byte
// (UTF-8); empty when it has none (no dot, a dot only at the name's start,
// "." and "..").
std::string GetLowerCaseExtension(const std::filesystem::path& path);

}  // namespace nq::ui
