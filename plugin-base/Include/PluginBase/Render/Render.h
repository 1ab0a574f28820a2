#pragma once

// The root object of the rendering framework for one graphics API. The
// plug-in base makes exactly one at global setup through Create, keeps it for
// the life of the plug-in and releases it at global setdown. A Render owns
// every GPU device its backend found, the registry of embedded shaders, the
// shader compiler and the four descriptor-heap sizes from which each device
// builds its per-thread contexts.
//
// Made and destroyed on one thread; after construction it is only read, from
// every rendering thread at once, without a lock.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <PluginBase/Render/DXCompiler.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/EmbeddedShaderData.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

// The first argument of Render::Create: 0 and 1 make the Direct3D 12 render,
// 2 the Vulkan render.
inline constexpr int32_t kRenderTypeDX12 = 0;
inline constexpr int32_t kRenderTypeDX12Alternate = 1;
inline constexpr int32_t kRenderTypeVulkan = 2;

// The render type this build makes: Direct3D 12 where its runtime exists,
// Vulkan elsewhere. Chosen by the build (NQ_RENDER_TYPE); there is no fallback
// at run time.
#ifndef NQ_RENDER_TYPE
#error "NQ_RENDER_TYPE must be defined by the build"
#endif
inline constexpr int32_t kBuildRenderType = NQ_RENDER_TYPE;

// Default descriptor-heap sizes, in DescriptorHeapType order.
inline constexpr std::array<uint32_t, kDescriptorHeapTypeCount> kDefaultDescriptorHeapSizes = {1024, 32, 32, 128};

class Render {
public:
    using DeviceMap = std::unordered_map<uint64_t, UniquePtr<Device>>;
    using EmbeddedShaderMap = std::unordered_map<std::string, std::vector<EmbeddedShaderData>>;

    // Makes the render of `type` (0 or 1 Direct3D 12, 2 Vulkan). The Vulkan
    // argument goes only to the Vulkan render, the mode to the Render
    // constructor. A failure inside the backend's constructor propagates
    // unchanged and nothing remains.
    static UniquePtr<Render> Create(int32_t type, int32_t vulkanArgument, int32_t mode);

    virtual ~Render();

    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // Defines of the compile-from-source path; the base gives {"NQ_API_AE"}.
    virtual std::vector<std::string> GetDefines() const;
    // The description of every device in map order, "\n" between two; with no
    // device "No suitable render device was found.".
    virtual std::string GetDevicesDescription() const;

    // The first device of the map; fails with "Failed to get a render" when
    // there is none.
    Device& GetAnyDevice() const;
    const DeviceMap& GetDevices() const noexcept { return mDevices; }

    // Registers a shader's variants; a name registered twice fails and the
    // registry keeps the first registration.
    void SetEmbeddedShaderData(const std::string& name, const std::vector<EmbeddedShaderData>& variants);
    // The variant of `name` whose define map equals that of `defines` exactly;
    // valid as long as the Render.
    const EmbeddedShaderData& GetEmbeddedShaderData(const std::string& name, const DefineSet& defines) const;
    const EmbeddedShaderMap& GetEmbeddedShaders() const noexcept { return mEmbeddedShaders; }

    DXCompiler& GetShaderCompiler() const noexcept { return *mShaderCompiler; }
    const std::vector<std::u16string>& GetShaderFolders() const noexcept { return mShaderFolders; }
    int32_t GetMode() const noexcept { return mMode; }

    // A device copies these when it is made; the plug-in base may overwrite
    // them after Create, which reaches only devices made later.
    std::array<uint32_t, kDescriptorHeapTypeCount> mDescriptorHeapSizes = kDefaultDescriptorHeapSizes;

protected:
    // Registers the effect's embedded shaders, then the framework's; a name
    // registered twice fails here.
    explicit Render(int32_t mode);

    // Inserts a device; one already under the key is replaced and destroyed.
    void AddDevice(uint64_t key, UniquePtr<Device> device);
    // Destroys every device; backends call it first in their destructors.
    void ClearDevices() noexcept;

private:
    int32_t mMode;
    DeviceMap mDevices;
    std::vector<std::u16string> mShaderFolders;
    EmbeddedShaderMap mEmbeddedShaders;
    UniquePtr<DXCompiler> mShaderCompiler;
};

}  // namespace nq::render
