#pragma once

// A texture of the Direct3D 12 backend: one committed resource created at
// construction, or a resource made elsewhere (a swap chain's back buffer)
// that it adopts.

#include <array>
#include <string_view>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/Texture.h>

namespace nq::render {

class TextureDX12 : public Texture {
public:
    static constexpr std::string_view kTypeName = "TextureDX12";

    TextureDX12(ID3D12Device* device, std::string_view name, HeapType heapType,
                const TextureDescription& description, TextureState initialState);
    // Adopts `resource`, whose format must be that of `expectedFormat`
    // ("Unexpected texture format" otherwise).
    TextureDX12(ID3D12Device* device, std::string_view name, ComPtr<ID3D12Resource> resource,
                Format expectedFormat, TextureState state, const std::array<double, 4>& clearColor);

    SubresourceFootprint GetSubresourceFootprint(Subresource subresource) override;

    ID3D12Resource* GetNativeResource() const noexcept { return mTexture.Get(); }
    D3D12_SRV_DIMENSION GetShaderResourceViewDimension() const;

    // The state a default-heap texture starts in when it is created in
    // Common: RenderTarget for render-target usages, DepthWrite for depth,
    // CopyDest for the others.
    static TextureState GetStartingState(TextureUsage usage);

private:
    void Init();

    ID3D12Device* mDevice;
    ComPtr<ID3D12Resource> mTexture;
};

}  // namespace nq::render
