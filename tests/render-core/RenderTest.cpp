/*
 * Tests Render construction and the fake render's device registry: Render::Create refusing unknown
 * types, Direct3D 12 failing to find its factory on builds outside Windows, the stored mode,
 * default heap sizes and defines, the missing shader compiler, the devices description, and
 * devices keyed by number. A device copies the render's heap sizes when it is made, and adding a
 * device under a key already in use replaces the earlier device.
 */
#include <PluginBase/Render/Render.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "FakeRender.h"
#include "PluginShaders.h"

namespace nq::test {
namespace {

// Restores an empty effect table after each test.
class RenderTest : public ::testing::Test {
protected:
    void TearDown() override { gPluginShaders = nullptr; }
};

TEST_F(RenderTest, CreateRejectsUnknownTypes) {
    for (const int32_t type : {3, -1, 100}) {
        EXPECT_TRUE(Throws([type] { Render::Create(type, 0, 0); },
                                  fmt::format("Failed to create a render of type {}", type)));
    }
}

#if !defined(_WIN32)
TEST_F(RenderTest, Direct3D12WithoutItsRuntimeFailsToFindAFactory) {
    for (const int32_t type : {kRenderTypeDX12, kRenderTypeDX12Alternate}) {
        EXPECT_TRUE(Throws<RenderException>(
            [type] { Render::Create(type, 0, 0); },
            TextPart("Failed to call DX12 function (DXGI_ERROR_UNSUPPORTED): CreateDXGIFactory2(")));
    }
    EXPECT_EQ(kBuildRenderType, kRenderTypeVulkan) << "builds without Direct3D 12 make the Vulkan render";
}
#endif

TEST_F(RenderTest, ConstructionStoresModeAndDefaults) {
    FakeRender render(1);
    EXPECT_EQ(render.GetMode(), 1);
    // Sizes of the four descriptor heaps in DescriptorHeapType order.
    EXPECT_EQ(render.mDescriptorHeapSizes, (std::array<uint32_t, 4>{1024, 32, 32, 128}));
    EXPECT_EQ(render.GetDefines(), (std::vector<std::string>{"NQ_API_AE"}));
    EXPECT_TRUE(render.GetShaderFolders().empty());
}

TEST_F(RenderTest, ShaderCompilingIsUnavailable) {
    FakeRender render;
    EXPECT_TRUE(Throws(
        [&] { render.GetShaderCompiler().CompileFromSource("A.hlsl", "A", "CSMain", "cs_6_0", {}, {}); },
        "Shader compiling unavailable"));
}

TEST_F(RenderTest, DevicesDescription) {
    FakeRender render;
    // With no devices, the description is a fixed sentence and asking for any device throws.
    EXPECT_EQ(render.GetDevicesDescription(), "No suitable render device was found.");
    EXPECT_TRUE(Throws([&] { render.GetAnyDevice(); }, "Failed to get a render"));

    FakeDevice& device = render.AddFakeDevice(7, "GPU One");
    EXPECT_EQ(&render.GetAnyDevice(), &device);
    const std::string description = render.GetDevicesDescription();
    EXPECT_EQ(description, device.GetDescription());
    // A single device's description is the whole text, with no trailing newline.
    EXPECT_NE(description.back(), '\n');

    render.AddFakeDevice(8, "GPU Two");
    const std::string both = render.GetDevicesDescription();
    // Each description has 5 lines and so 4 newlines; the two are joined by one more, giving 2 * 5
    // - 1 = 9.
    EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2 * 5 - 1) << both;
}

TEST_F(RenderTest, DeviceCopiesHeapSizesWhenMade) {
    FakeRender render;
    render.mDescriptorHeapSizes = {64, 8, 4, 16};
    FakeDevice& device = render.AddFakeDevice(1, "GPU");
    // Changing the render's sizes afterwards leaves the device's copy unchanged.
    render.mDescriptorHeapSizes = {1, 1, 1, 1};
    EXPECT_EQ(device.GetDescriptorHeapSizes(), (std::array<uint32_t, 4>{64, 8, 4, 16}));
}

TEST_F(RenderTest, AddingUnderAnExistingKeyReplacesTheDevice) {
    FakeRender render;
    render.AddFakeDevice(5, "Old");
    render.AddFakeDevice(5, "New");
    ASSERT_EQ(render.GetDevices().size(), 1u);
    EXPECT_EQ(render.GetAnyDevice().GetName(), "New");
}

}  // namespace
}  // namespace nq::test
