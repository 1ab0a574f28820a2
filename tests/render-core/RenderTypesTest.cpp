/*
 * Tests the lookup helpers of RenderTypes: bytes per element for each Format, the topology class
 * of each primitive topology, the shader target prefix of each stage, and the defaults of the
 * sampler, render pass and graphics pipeline descriptions. Each lookup throws nq::Exception for a
 * value it has no entry for, with that value's number in the message; for formats this includes
 * Unknown, and for topologies it includes negative values.
 */
#include <PluginBase/Render/RenderTypes.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace nq::render {
namespace {

using nq::test::Throws;

TEST(RenderTypes, FormatSizeOfEveryFormat) {
    // Bytes per element, indexed by Format value; 0 stands for Unknown.
    constexpr uint32_t kSizes[kFormatCount] = {0,  16, 16, 16, 12, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4,
                                               4,  4,  4,  4,  4,  4, 4, 4, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 4, 4};
    // Starts at 1 because Unknown has no size and throws, which the next test checks.
    for (int32_t value = 1; value < kFormatCount; ++value) {
        EXPECT_EQ(GetFormatSizeInBytes(static_cast<Format>(value)), kSizes[value]) << "format " << value;
    }
}

TEST(RenderTypes, FormatSizeFailures) {
    EXPECT_TRUE(Throws([] { GetFormatSizeInBytes(Format::Unknown); }, "Failed to get size of Format::Unknown"));
    // Values that name no Format report their raw number.
    EXPECT_TRUE(Throws([] { GetFormatSizeInBytes(static_cast<Format>(42)); },
                              "Failed to get format size for the value of 42"));
    EXPECT_TRUE(Throws([] { GetFormatSizeInBytes(static_cast<Format>(255)); },
                              "Failed to get format size for the value of 255"));
}

TEST(RenderTypes, PrimitiveTopologyType) {
    const std::pair<PrimitiveTopology, PrimitiveTopologyType> cases[] = {
        {PrimitiveTopology::Undefined, PrimitiveTopologyType::Triangle},
        {PrimitiveTopology::PointList, PrimitiveTopologyType::Point},
        {PrimitiveTopology::LineList, PrimitiveTopologyType::Line},
        {PrimitiveTopology::LineStrip, PrimitiveTopologyType::Line},
        {PrimitiveTopology::TriangleList, PrimitiveTopologyType::Triangle},
        {PrimitiveTopology::TriangleStrip, PrimitiveTopologyType::Triangle},
    };
    for (const auto& [topology, type] : cases) {
        EXPECT_EQ(GetPrimitiveTopologyType(topology), type) << static_cast<int32_t>(topology);
    }
    // Out-of-range values, negative ones included, throw with their number.
    EXPECT_TRUE(Throws([] { GetPrimitiveTopologyType(static_cast<PrimitiveTopology>(6)); },
                              "Failed to get primitive topology type of primitive topology of 6"));
    EXPECT_TRUE(Throws([] { GetPrimitiveTopologyType(static_cast<PrimitiveTopology>(-1)); },
                              "Failed to get primitive topology type of primitive topology of -1"));
}

TEST(RenderTypes, TargetPrefixForShaderType) {
    EXPECT_EQ(GetTargetPrefixForShaderType(ShaderType::Vertex), "vs_");
    EXPECT_EQ(GetTargetPrefixForShaderType(ShaderType::Pixel), "ps_");
    EXPECT_EQ(GetTargetPrefixForShaderType(ShaderType::Compute), "cs_");
    EXPECT_TRUE(Throws([] { GetTargetPrefixForShaderType(static_cast<ShaderType>(3)); },
                              "Failed to get target prefix for shader type 3"));
}

TEST(RenderTypes, DescriptionDefaults) {
    const SamplerDescription sampler;
    EXPECT_EQ(sampler.maxAnisotropy, 1);
    EXPECT_EQ(sampler.addressW, TextureAddressMode::Clamp);
    const RenderPassDescription pass;
    EXPECT_EQ(pass.colorAttachmentCount, 0);
    // Slot 7 shows that the default final state holds up to the last colour attachment.
    EXPECT_EQ(pass.colorAttachments[7].finalState, TextureState::UnorderedAccess);
    EXPECT_EQ(pass.depthAttachment.finalState, TextureState::DepthWrite);
    EXPECT_EQ(pass.stencilAttachment.finalState, TextureState::UnorderedAccess);
    EXPECT_EQ(pass.sampleCount, 1);
    const GraphicsPipelineStateDescription pipeline;
    EXPECT_EQ(pipeline.srcBlend, BlendFactor::One);
    EXPECT_EQ(pipeline.destBlendAlpha, BlendFactor::Zero);
    EXPECT_EQ(pipeline.primitiveTopology, PrimitiveTopology::TriangleList);
    EXPECT_EQ(pipeline.depthFunc, ComparisonFunc::None);
}

}  // namespace
}  // namespace nq::render
