/*
 * Holds a render's devices and its embedded shader variants. The constructor fills the shader
 * registry from the plugin and framework sets and makes a shader compiler. Devices are added by
 * key and later described, fetched or dropped. Shader variants are fetched by name plus an exact
 * set of defines.
 */
#include <PluginBase/Render/Render.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/EmbeddedShaders.h>

namespace nq::render {

Render::Render(int32_t mode) : mMode(mode) {
    mDescriptorHeapSizes = kDefaultDescriptorHeapSizes;
    // Registration throws on a repeated name, so the plugin and framework sets must not share one.
    RegisterPluginEmbeddedShaders(*this);
    RegisterFrameworkEmbeddedShaders(*this);
    mShaderCompiler = MakeUnique<DXCompiler>();
}

Render::~Render() { ClearDevices(); }

std::vector<std::string> Render::GetDefines() const { return {"NQ_API_AE"}; }

std::string Render::GetDevicesDescription() const {
    if (mDevices.empty()) {
        return "No suitable render device was found.";
    }
    std::string text;
    for (const auto& [key, device] : mDevices) {
        if (!text.empty()) {
            text += "\n";
        }
        text += device->GetDescription();
    }
    return text;
}

Device& Render::GetAnyDevice() const {
    if (mDevices.empty()) {
        NQ_THROW("Failed to get a render");
    }
    return *mDevices.begin()->second;
}

void Render::SetEmbeddedShaderData(const std::string& name, const std::vector<EmbeddedShaderData>& variants) {
    if (mEmbeddedShaders.count(name) != 0) {
        NQ_THROW("Embedded shader \"{}\" already registered", name);
    }
    mEmbeddedShaders.emplace(name, variants);
}

// A variant matches only if its define map equals the one built from the request, and the first
// match in registration order is returned. An unknown name throws, and so does a name with no
// matching variant.
const EmbeddedShaderData& Render::GetEmbeddedShaderData(const std::string& name, const DefineSet& defines) const {
    const auto found = mEmbeddedShaders.find(name);
    if (found == mEmbeddedShaders.end()) {
        NQ_THROW("Failed to get embedded shader \"{}\"", name);
    }
    const auto wanted = MakeDefineMap(defines);
    for (const EmbeddedShaderData& variant : found->second) {
        if (variant.mDefines == wanted) {
            return variant;
        }
    }
    NQ_THROW("No shader variant found for '{}' with defines", name);
}

void Render::AddDevice(uint64_t key, UniquePtr<Device> device) { mDevices[key] = std::move(device); }

void Render::ClearDevices() noexcept { mDevices.clear(); }

}  // namespace nq::render
