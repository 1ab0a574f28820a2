#pragma once

// A compute pass whose root parameters are all root buffer views: an optional
// constants record at root 0 (b0, binding 0) and then a fixed list of buffer
// slots, each read (shader-resource view) or written (unordered-access view)
// by the compute stage. Derived passes name their slots and give them plain
// setters; this base declares, checks and binds them in root order. One
// variant (no defines).
//
// Same ownership and thread rules as every shader wrapper.

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

namespace nq {

// A pass without constants.
struct NoPassConstants {};

struct BufferSlotDescription {
    enum class Access { Read, Write };
    Access mAccess;
    int32_t mShaderRegister;
    int32_t mVulkanBinding;
    // The name used in usage declarations and in "Root parameter {} was not set".
    std::string_view mName;
};

template <typename Constants>
class BufferPassWrapper : public ComputeShaderWrapperBase {
public:
    static constexpr bool kHasConstants = !std::is_same_v<Constants, NoPassConstants>;

    ~BufferPassWrapper() override = default;

    void SetConstants(const Constants& constants) { mConstants = constants; }
    const Constants& GetConstants() const noexcept { return mConstants; }

    render::DefineSet GetDefines() override { return {}; }

    void DefineRootSignature(render::RootSignature& rootSignature) override {
        if constexpr (kHasConstants) {
            rootSignature.AddConstantBufferView(0, 0, render::ShaderVisibility::All);
        }
        for (const auto& slot : mSlots) {
            if (slot.description.mAccess == BufferSlotDescription::Access::Read) {
                rootSignature.AddShaderResourceBufferView(slot.description.mShaderRegister,
                                                          slot.description.mVulkanBinding,
                                                          render::ShaderVisibility::All);
            } else {
                rootSignature.AddUnorderedAccessBufferView(slot.description.mShaderRegister,
                                                           slot.description.mVulkanBinding,
                                                           render::ShaderVisibility::All);
            }
        }
    }

    void DeclareParametersUsing(ParametersUsing& parametersUsing) override {
        for (const auto& slot : mSlots) {
            if (slot.description.mAccess == BufferSlotDescription::Access::Read) {
                parametersUsing.UseShaderResourceBuffer(slot.description.mName, slot.buffer,
                                                        render::ShaderType::Compute);
            } else {
                parametersUsing.UseUnorderedAccessBuffer(slot.description.mName, slot.buffer,
                                                         render::ShaderType::Compute);
            }
        }
    }

    void SetRootParameters(render::GraphicsAndComputeCommandEncoderBase& encoder) override {
        uint32_t rootIndex = 0;
        if constexpr (kHasConstants) {
            SetRootConstant(encoder, *mConstantsBuffer, rootIndex++, mConstants);
        }
        for (const auto& slot : mSlots) {
            if (slot.description.mAccess == BufferSlotDescription::Access::Read) {
                SetShaderResourceBuffer(encoder, slot.description.mName, rootIndex++, slot.buffer, slot.offset);
            } else {
                SetUnorderedAccessBuffer(encoder, slot.description.mName, rootIndex++, slot.buffer, slot.offset);
            }
        }
    }

protected:
    // `constantsName` names the constants buffer (256-byte slots, 16 to begin
    // with); it is unused for a pass without constants.
    BufferPassWrapper(render::Device& device, std::string_view name, int32_t groupSizeX,
                      std::string_view constantsName, const std::vector<BufferSlotDescription>& slots)
        : ComputeShaderWrapperBase(device, name, groupSizeX, 1, 1) {
        if constexpr (kHasConstants) {
            mConstantsBuffer.emplace(device, constantsName, 256, 16);
        }
        mSlots.reserve(slots.size());
        for (const auto& description : slots) {
            mSlots.push_back({description, nullptr, 0});
        }
    }

    // Slot positions count from the first buffer, after the constants.
    void SetSlot(size_t slot, render::Buffer* buffer, int32_t offset) {
        mSlots.at(slot).buffer = buffer;
        mSlots.at(slot).offset = offset;
    }

private:
    struct Slot {
        BufferSlotDescription description;
        render::Buffer* buffer;
        int32_t offset;
    };

    Constants mConstants{};
    std::optional<DynamicConstantsBuffer> mConstantsBuffer;
    std::vector<Slot> mSlots;
};

}  // namespace nq
