/*
 * Writes debugging snapshots of a plugin's rendering to disk when enabled. DumpInput stores each
 * received input image under a StateInputs folder as JSON metadata, raw bytes and a TGA. DumpState
 * writes one JSON file holding draw info, output image info, plugin state and the input clip
 * requests. The constructor empties the inputs folder, so each StateDump starts from a clean set
 * of input files, while each DumpState call overwrites the state file. Clip positions are turned
 * into names through the parameter manager, which both dump methods need whenever they name a
 * clip.
 */
#include <PluginBase/StateDump.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/EnumText.h>
#include <PluginBase/Misc/TGAFile.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace nq {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStateFile = "StateDump.nqs";
constexpr const char* kInputsFolder = "StateInputs";

// Each table is a function-local static built on first use, and the text comes back by reference
// from ToEnumText.
const nlohmann::json& PixelChannelsText(PixelChannels value) {
    static const EnumText<PixelChannels> kTexts[] = {
        {PixelChannels::RGBA, "RGBA"}, {PixelChannels::RGB, "RGB"}, {PixelChannels::Alpha, "Alpha"},
        {PixelChannels::ARGB, "ARGB"}};
    return ToEnumText<PixelChannels>(value, kTexts);
}

const nlohmann::json& ChannelFormatText(ChannelFormat value) {
    static const EnumText<ChannelFormat> kTexts[] = {{ChannelFormat::U8, "U8"},
                                                     {ChannelFormat::U16, "U16"},
                                                     {ChannelFormat::I16, "I16"},
                                                     {ChannelFormat::F16, "F16"},
                                                     {ChannelFormat::F32, "F32"}};
    return ToEnumText<ChannelFormat>(value, kTexts);
}

const nlohmann::json& PreMultiplicationText(PreMultiplication value) {
    static const EnumText<PreMultiplication> kTexts[] = {{PreMultiplication::Opaque, "Opaque"},
                                                         {PreMultiplication::PreMultiplied, "PreMultiplied"},
                                                         {PreMultiplication::UnPreMultiplied, "UnPreMultiplied"}};
    return ToEnumText<PreMultiplication>(value, kTexts);
}

const nlohmann::json& ColorSpaceText(ColorSpace value) {
    static const EnumText<ColorSpace> kTexts[] = {{ColorSpace::RGB, "RGB"}, {ColorSpace::sRGB, "sRGB"}};
    return ToEnumText<ColorSpace>(value, kTexts);
}

// A file that cannot be opened is skipped, and nothing is reported.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

}  // namespace

nlohmann::json ImageInfoToJSON(const ImageInfo& image) {
    return {{"mOffsetX", image.mOffsetX},
            {"mOffsetY", image.mOffsetY},
            {"mWidth", image.mWidth},
            {"mHeight", image.mHeight},
            {"mRowBytes", image.mRowBytes},
            {"mPixelChannels", PixelChannelsText(image.mPixelChannels)},
            {"mChannelFormat", ChannelFormatText(image.mChannelFormat)},
            {"mColorSpace", ColorSpaceText(image.mColorSpace)},
            {"mPreMultiplication", PreMultiplicationText(image.mPreMultiplication)}};
}

StateDump::StateDump(bool enabled, const ParametersManagerBase* manager, std::filesystem::path folder)
    : mEnabled(enabled), mManager(manager), mFolder(std::move(folder)) {
    // When disabled, nothing on disk is touched and mFolder keeps the value it was given.
    if (!mEnabled) {
        return;
    }
    // An empty folder means the working directory at construction time; a later change of
    // directory does not move the dumps.
    if (mFolder.empty()) {
        mFolder = fs::current_path();
    }
    const fs::path inputs = mFolder / kInputsFolder;
    // Deletes input files left by an earlier run before recreating the folder. These filesystem
    // calls throw on failure, so construction can fail.
    fs::remove_all(inputs);
    fs::create_directories(inputs);
}

std::string StateDump::ParameterName(int32_t position) const {
    if (mManager == nullptr) {
        // Both dump methods reach this for every clip they name, so dumping clips without a
        // manager throws instead of writing unnamed files.
        NQ_THROW("The state dump has no parameter manager to name the clip of position {}", position);
    }
    return mManager->GetDescription(position).mFullName;
}

void StateDump::DumpInput(const ClipRequest& request, int frameIndex, const ImageInfo* content) {
    // Empty requests and images without pixels are skipped before any name is looked up.
    if (!mEnabled || content == nullptr || content->mData == nullptr || request.Empty) {
        return;
    }
    // All three files share one stem, e.g. "Source_12" for frame 12 of a clip whose full name is
    // "Source". Each extension is appended to a fresh copy of that stem.
    const fs::path base = mFolder / kInputsFolder / fmt::format("{}_{}", ParameterName(request.Index), frameIndex);
    WriteText(fs::path(base).concat(".json"), ImageInfoToJSON(*content).dump(2));
    {
        // The block closes the raw file before the TGA is written.
        std::ofstream file(fs::path(base).concat(".dat"), std::ios::binary | std::ios::trunc);
        if (file) {
            // The product is taken in 64 bits because 65536 row bytes times 40000 rows is
            // 2,621,440,000, above the int32 maximum. Any row padding counted in mRowBytes is
            // written too.
            file.write(static_cast<const char*>(content->mData),
                       static_cast<std::streamsize>(int64_t(content->mRowBytes) * content->mHeight));
        }
    }
    SaveTGA(*content, fs::path(base).concat(".tga"));
}

void StateDump::DumpState(const DrawContext& context, const PluginStateView& state, const ImageInfo& output,
                          const std::vector<ClipRequest>& requests) {
    if (!mEnabled) {
        return;
    }
    nlohmann::json clips = nlohmann::json::array();
    // Every request is listed, empty or not, with only the count of its frames.
    for (const ClipRequest& request : requests) {
        clips.push_back({{"Index", request.Index},
                         {"Empty", request.Empty},
                         {"Name", ParameterName(request.Index)},
                         {"Type", request.Type},
                         {"ResultClipType", request.ResultClipType},
                         {"OverridePremulitplyAlpha", request.OverridePremulitplyAlpha},
                         {"Rect", request.Rect},
                         {"Frames", static_cast<uint64_t>(request.Frames.size())}});
    }
    const nlohmann::json j = {
        {"DrawInfo", {{"mOutputInfo", context.mOutputInfo}, {"mCameraInfo", context.mCameraInfo}}},
        {"ImageInfo", ImageInfoToJSON(output)},
        {"State", state.ToJSON(mManager ? &mManager->GetPacker() : nullptr)},
        {"InputClipRequests", clips},
    };
    // The same StateDump.nqs is overwritten on each call, so only the last state remains.
    WriteText(mFolder / kStateFile, j.dump(2));
}

}  // namespace nq
