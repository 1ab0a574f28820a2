/*
 * Supplies embedded pictures to custom parameter UI: the logo for one parameter index, in a dark
 * or light variant, decoded from files the BinFileLoader returns. Decoded images are cached by
 * normalised path under a mutex and handed out as ImageView values pointing into the cache, so
 * repeated draws decode each file once; GetDecodeCount reports how many decodes have happened.
 */
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/BinFileLoader.h>

#include <algorithm>

namespace nq::ui {

namespace {

// Copies the UTF-8 bytes of the path into a std::string, giving the same text on every platform.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

// Lowercases ASCII letters only: "Logo.PNG" gives ".png", and a path without an extension gives an
// empty string.
std::string GetLowerCaseExtension(const std::filesystem::path& path) {
    std::string extension = Utf8(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension;
}

EmbeddedContentProvider::EmbeddedContentProvider(const BinFileLoader* loader) : mLoader(loader) {}

ImageView EmbeddedContentProvider::GetImage(ParameterCurrentValueGetter&, int32_t parameterIndex,
                                            bool darkBackground) {
    // Only the logo parameter gets an image. -1 means no logo parameter is set, and any other
    // index gets an empty view.
    if (mLogoParameterIndex == -1 || parameterIndex != mLogoParameterIndex) {
        return {};
    }
    return GetLogo(darkBackground);
}

ImageView EmbeddedContentProvider::GetLogo(bool dark) const {
    return LoadCachedImage(dark ? kLogoDarkPath : kLogoLightPath, true);
}

int32_t EmbeddedContentProvider::GetLogoHeight() const {
    if (mLogoParameterIndex == -1) {
        return 0;
    }
    // The height is taken from the dark variant of the logo.
    return GetLogo(true).height;
}

int32_t EmbeddedContentProvider::GetDecodeCount() const {
    std::lock_guard lock(mMutex);
    return mDecodeCount;
}

ImageView EmbeddedContentProvider::LoadCachedImage(const std::filesystem::path& path, bool frameworkFiles) const {
    std::lock_guard lock(mMutex);
    std::string key = Utf8(path);
    // Backslashes become slashes, so both spellings of a path share one cache entry.
    std::replace(key.begin(), key.end(), '\\', '/');

    auto found = mCache.find(key);
    if (found == mCache.end()) {
        if (mLoader == nullptr) {
            return {};
        }
        const std::string extension = GetLowerCaseExtension(key);
        DecodedImage (*decode)(const void*, int32_t) = nullptr;
        if (extension == ".png") {
            decode = &LoadPNGFromMemory;
        } else if (extension == ".jpg" || extension == ".jpeg") {
            decode = &LoadJPGFromMemory;
        } else {
            // Unsupported extensions and a missing loader return an empty view and cache nothing,
            // so they are checked again on every call.
            return {};
        }
        const BinFileInfoPtr file = mLoader->Load(path, frameworkFiles);
        // The decoders take an int32_t size, so files larger than INT32_MAX bytes are refused
        // here.
        if (file->GetSize() > static_cast<uint32_t>(INT32_MAX)) {
            NQ_THROW("The stored picture \"{}\" of {} bytes is too large to decode", key, file->GetSize());
        }
        DecodedImage image = decode(file->GetData(), static_cast<int32_t>(file->GetSize()));
        // ImageView carries no row stride or format, so only packed 8-bit RGBA is accepted.
        if (image->mPixelChannels != PixelChannels::RGBA || image->mChannelFormat != ChannelFormat::U8 ||
            image->mRowBytes != image->mWidth * 4) {
            NQ_THROW("The stored picture \"{}\" did not decode into packed 8-bit RGBA rows", key);
        }
        ++mDecodeCount;
        found = mCache.emplace(std::move(key), std::move(image)).first;
    }
    const ImageInfo& image = *found->second;
    // The view points into the cached image and stays valid as long as that cache entry lives.
    return {image.mWidth, image.mHeight, static_cast<const uint8_t*>(image.mData)};
}

}  // namespace nq::ui
