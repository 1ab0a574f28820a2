#pragma once

// Root of the plug-in base chain: PluginBaseCommon <- PluginBaseAE <-
// PluginBase <- the effect's Plugin. It holds what does not depend on the
// host: the renders, the parameter manager, the embedded-file registries,
// the persistent settings and the compute cache. Only the effect's class is
// instantiated; its one object is made by CreatePlugin and lives in the
// effect's global data.
//
// Render commands run on several host threads at once and read the members
// without locks; only the creation of the second render is guarded (mMutex).
// Init, Shutdown and the setup commands run while the host runs nothing else
// for the plug-in.

#include <PluginBase/CameraInfo.h>
#include <PluginBase/ComputeCache/ComputeCacheBase.h>
#include <PluginBase/DrawContext.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/LightInfo.h>
#include <PluginBase/Parameters/ClipRequest.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Misc/PersistentJsonData.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

namespace nq {

namespace render {
class CommandList;
class Device;
class Render;
class Texture;
}  // namespace render

class BinFileLoader;
class ClipsTextures;
class JSContext;
class ParameterCurrentValueGetter;
class ParameterTemporalValueGetter;
class ParametersManagerBase;
class StateDump;
struct OutputConverter;

namespace render {
class ThreadResourcesCache;
}
class TextFileLoader;
enum class HostEditor : int32_t;

// An owner whose deleter is the function object of the factory that made
// the object.
template <typename T>
using Owner = std::unique_ptr<T, std::function<void(T*)>>;

// What the effect asks of the renders it draws with. Only the descriptor-heap
// sizes are used: the other entries serve compiling shaders from source,
// which this build never does.
struct RenderSettings {
    std::string mShaderDescriptionFile;
    std::string mEffectShaderFolder;
    std::vector<std::string> mShaderFolders;
    // In nq::render::DescriptorHeapType order.
    std::array<uint32_t, render::kDescriptorHeapTypeCount> mDescriptorHeapSizes = {1024, 32, 32, 128};
};

// The effect's answer to which rectangle it draws. Mode 0: the rectangle of
// its own input layer; 1: the whole layer frame at the current downsampling;
// 2: the rectangle given here; any other mode: nothing.
struct OutputRectRequest {
    int32_t mode = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class PluginBaseCommon {
public:
    // Makes a render of (type, Vulkan argument, mode); nq::render::Render::Create
    // unless replaced.
    using RenderFactory =
        std::function<render::UniquePtr<render::Render>(int32_t type, int32_t vulkanArgument, int32_t mode)>;

    // Replaces the factory every plug-in object makes its renders with; an
    // empty factory restores nq::render::Render::Create. For programs that
    // drive the plug-in base without a GPU backend.
    static void SetRenderFactory(RenderFactory factory);

    PluginBaseCommon();
    // Releases like Shutdown, after the compute cache; the binary-file
    // registry goes last, since the parameter manager may use it.
    virtual ~PluginBaseCommon();

    PluginBaseCommon(const PluginBaseCommon&) = delete;
    PluginBaseCommon& operator=(const PluginBaseCommon&) = delete;

    // Global setup (PluginBaseAE::Init, extended by the effect).
    virtual void Init() = 0;
    // Global setdown: releases, in order, the second render, the main render,
    // the persistent settings (which write their sections back), the
    // text-file registry and the parameter manager.
    virtual void Shutdown();

    // Hooks: the effect's answers (defaults in the base).
    virtual HostEditor GetHostEditor() const;
    virtual bool GetParametersManagerInitFlag() const { return false; }
    // The main render's description of its devices.
    virtual std::string GetRenderDevicesDescription() const;
    // Multiplied into the effect's model matrix: the identity.
    virtual glm::mat4 GetExtraModelTransform() const { return glm::mat4(1.0f); }
    // Runs once per packing, before anything is packed, on the packing
    // thread's script context: the place to register script objects of the
    // effect's own.
    virtual void PrepareParameterScript(JSContext& context, ParameterCurrentValueGetter& getter) {}
    // One-shot requests, taken back by the next smart render.
    virtual void RequestGAPICallsCapture() { mCaptureGAPICalls.store(true); }
    virtual void RequestRenderStateCapture() { mCaptureRenderState.store(true); }
    // The effect's parameter manager; none by default.
    virtual Owner<ParametersManagerBase> CreateParametersManager();
    virtual RenderSettings GetRenderSettings() const { return {}; }
    // The overlay-components panel is added to the manager only when the
    // first answers false and the second true.
    virtual bool SkipOverlayComponents() const { return true; }
    virtual bool UseOverlayComponents() const { return false; }
    // Project folder for footage imported through file-path parameters.
    virtual std::string GetImportFolderName() const { return {}; }

    // --- Render hooks ---------------------------------------------------------
    // They run on the rendering threads, several at once; the getters are the
    // call's (current values at the call's time, values at any time).

    // Whether the render state carries the composition's camera and lights.
    virtual bool NeedCamera(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal) {
        return false;
    }
    virtual bool NeedLights(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal) {
        return false;
    }
    // The camera of the render state; the default camera unless the host side
    // reads the composition's.
    virtual CameraInfo GetCamera(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal) {
        return {};
    }
    // The lights of the render state; none unless the host side reads them.
    virtual std::vector<LightInfo> GetLights() { return {}; }
    virtual glm::mat4 GetGlobalTransform(ParameterCurrentValueGetter& current,
                                         ParameterTemporalValueGetter& temporal) {
        return glm::mat4(1.0f);
    }
    // Anti-aliasing draws every tile at twice the size.
    virtual bool IsAntiAliasingEnabled(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal) {
        return false;
    }
    // The effect's own data of the render state: pre-draw data (also read in
    // pre-render), draw data and the draw part's bytes.
    virtual nlohmann::json GetPreDrawData(ParameterCurrentValueGetter& current,
                                          ParameterTemporalValueGetter& temporal);
    virtual nlohmann::json GetDrawData(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal);
    virtual void WriteDrawBinary(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal,
                                 PluginState::PartWriter& writer) {}
    // Which rectangle the effect draws and which clips it reads, from the
    // pre-draw data; the downsample factors are (x, y).
    virtual OutputRectRequest GetOutputRectRequest(const nlohmann::json& preDraw, ClipInfoGetter& clips,
                                                   const glm::dvec2& downsample) {
        return {};
    }
    virtual std::vector<ClipRequest> GetClipRequests(const nlohmann::json& preDraw, ClipInfoGetter& clips,
                                                     const glm::dvec2& downsample) {
        return {};
    }
    // Pixels of a request whose result type is 1; no image by default.
    virtual ClipContent MakeCustomClipContent(const nlohmann::json& preDraw, const ClipRequest& request,
                                              int requestIndex, int frameIndex) {
        return {};
    }
    // The format the effect draws a tile in; by default the output's channel
    // format as four channels.
    virtual render::Format GetRenderFormat(PixelChannels channels, ChannelFormat format, int tileSize);
    // Records one tile into a command list of the calling thread's queue and
    // hands it back, or leaves `commandList` empty when it records nothing.
    // `target` is in GetRenderFormat's format and as large as the tile.
    virtual void Draw(render::UniquePtr<render::CommandList>& commandList, render::Device& device,
                      DrawContext& context, render::Texture& target) {}

    // The render-state blob of the listed part types (in any order), built
    // from the hooks above and the parameter manager's packer.
    PluginState MakeState(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal,
                          std::span<const PluginStatePartType> types);

    // The CPU images of the requests whose result type is 2, each handed to
    // the dump as it is made.
    InputContents MakeInputContents(ClipContentProvider& provider, const std::vector<ClipRequest>& requests,
                                    StateDump& dump);
    // The clip textures of the requests whose result type is 0 (host pixels)
    // or 1 (MakeCustomClipContent), uploaded on the calling thread's context;
    // every content is handed to the dump and released once uploaded.
    ClipTextures MakeClipsTextures(const nlohmann::json& preDraw, ClipsTextures& textures,
                                   ClipContentProvider& provider, const std::vector<ClipRequest>& requests,
                                   StateDump& dump);

    // Draws the output image in tiles no larger than the device's texture
    // size (half of it, drawn at twice the size, with anti-aliasing), each
    // through Draw, the conversion pass when needed, and the read-back into
    // the image's rows. Needs a render context bound to the calling thread.
    void DrawTiledToOutput(render::Device& device, DrawContext& context, const ImageInfo& output);
    // One tile: Draw (or a cleared target when it records nothing), then the
    // conversion into the output target when the formats differ or the
    // output is un-premultiplied.
    render::UniquePtr<render::CommandList> DrawTile(render::Device& device, DrawContext& context,
                                                    render::Texture& outputTarget, render::Format renderFormat,
                                                    bool unpremultiply);
    // The conversion objects of the flag, completed on first use.
    OutputConverter& GetConverter(render::Device& device, render::ThreadResourcesCache& cache, bool unpremultiply);

    ParametersManagerBase* GetParametersManager() const { return mParametersManager.get(); }
    TextFileLoader* GetTextFileLoader() const { return mTextFileLoader.get(); }
    BinFileLoader* GetBinFileLoader() const { return mBinFileLoader.get(); }
    PersistentJsonData* GetPersistentJsonData() const { return mPersistentJsonData.get(); }
    ComputeCacheBase* GetComputeCache() const { return mComputeCache.get(); }

    // The render to draw with: the main render, or, when the second-render
    // type is 2, the second render, made on first use. Fails before global
    // setup has made the main render.
    render::Render& GetRender();

    // Takes a capture request back (true once per request).
    bool TakeGAPICallsCaptureRequest() { return mCaptureGAPICalls.exchange(false); }
    bool TakeRenderStateCaptureRequest() { return mCaptureRenderState.exchange(false); }

protected:
    // The host-independent part of global setup, in order: text-file
    // registry, binary-file registry, persistent settings (loaded; save
    // failures at setdown go to `reportError`), parameter manager with its
    // initialisation and overlay factory, main render with the effect's
    // descriptor-heap sizes. A failure leaves what was made in place.
    void InitCommon(const PersistentJsonData::ErrorReporter& reportError);

    // Makes a render through the render factory and gives it the effect's
    // descriptor-heap sizes.
    render::UniquePtr<render::Render> MakeRender(int32_t type, int32_t vulkanArgument, int32_t mode);

    void ReleaseMembers() noexcept;

    render::UniquePtr<render::Render> mRender;
    int32_t mRenderType = 0;
    int32_t mRenderMode = 0;
    int32_t mVulkanArgument = 0;
    std::mutex mMutex;
    render::UniquePtr<render::Render> mSecondRender;
    int32_t mSecondRenderType = 0;
    Owner<ParametersManagerBase> mParametersManager;
    std::atomic<bool> mCaptureGAPICalls{false};
    std::atomic<bool> mCaptureRenderState{false};
    Owner<TextFileLoader> mTextFileLoader;
    Owner<BinFileLoader> mBinFileLoader;
    Owner<PersistentJsonData> mPersistentJsonData;
    ComputeCachePtr mComputeCache;
};

}  // namespace nq
