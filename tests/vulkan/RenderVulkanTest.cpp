// The Vulkan render and device on the machine's Vulkan device (lavapipe here).

#include "ExpectThrow.h"
#include "VulkanFixture.h"

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace nq::render;

// The render must find exactly one device. Its description must begin with the device name
// followed by the texture size line. It must also carry the maximum texture size, the maximum
// buffer size in MiB, a thread-context count of 0 and an available-memory line.
TEST_F(VulkanTest, FindsTheDeviceAndDescribesIt) {
    ASSERT_EQ(mRender->GetDevices().size(), 1u);
    const VkPhysicalDeviceProperties& properties = Device().GetProperties();
    const std::string description = mRender->GetDevicesDescription();
    RecordProperty("description", description);
    std::cout << description << "\n";
    // With a start position of 0, rfind only matches at the very beginning, so this checks a
    // prefix.
    EXPECT_EQ(description.rfind(std::string(properties.deviceName) + ":\n  Max Texture Size: ", 0), 0u) << description;
    EXPECT_NE(description.find(fmt::format("Max Texture Size: {}\n", properties.limits.maxImageDimension2D)),
              std::string::npos);
    // The buffer size is maxStorageBufferRange divided by 2^20, so a range of 134217728 bytes is
    // reported as "128Mb".
    EXPECT_NE(description.find(fmt::format("Max Buffer Size: {}Mb\n",
                                           properties.limits.maxStorageBufferRange / (1u << 20))),
              std::string::npos);
    EXPECT_NE(description.find("Thread Contexts Count: 0\n  Available Video Memory: "), std::string::npos)
        << description;
    // On a CPU device the description must mention llvmpipe, and the device must report a buffer
    // limit of 128 MiB and a texture limit of 16384.
    if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
        EXPECT_NE(description.find("llvmpipe"), std::string::npos) << description;
        EXPECT_EQ(Device().GetMaxBufferSize(), 128u << 20);
        EXPECT_EQ(Device().GetMaxTextureSize(), 16384u);
    }
    const auto defines = mRender->GetDefines();
    EXPECT_NE(std::find(defines.begin(), defines.end(), "NQ_API_AE"), defines.end());
    EXPECT_NE(std::find(defines.begin(), defines.end(), "NQ_GAPI_VULKAN"), defines.end());
    const MemoryInfo memory = Device().GetMemoryInfo();
    EXPECT_TRUE(memory.valid);
    EXPECT_GT(memory.total, 0u);
    // The memory report is valid with a nonzero total, and frame capture is reported as
    // unavailable.
    EXPECT_FALSE(Device().IsFrameCaptureAvailable());
}

// Runs only when validation is requested. It makes a deliberately invalid vkCreateBuffer call and
// expects the fixture's log to count at least one error, which is then cleared.
TEST_F(VulkanTest, ValidationMessagesAreRecorded) {
    if (!nq::render::IsValidationRequestedVulkan()) {
        GTEST_SKIP() << "NQ_VULKAN_VALIDATION is not 1";
    }
    ASSERT_NE(mLog, nullptr);
    // A buffer of size 0 breaks a valid-usage rule of vkCreateBuffer.
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = 0;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    // The call can still return VK_SUCCESS, and a buffer created that way is destroyed.
    if (vkCreateBuffer(Device().GetNativeDevice(), &info, nullptr, &buffer) == VK_SUCCESS) {
        vkDestroyBuffer(Device().GetNativeDevice(), buffer, nullptr);
    }
    EXPECT_GE(mLog->GetErrorCount(), 1u);
    mLog->Clear();
    // The policy saw it too; taking it keeps it from failing this test, whose
    // point the error was.
    const auto taken = nq::test::TakeValidationMessages();
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [](const auto& m) { return m.error; }))
        << "the validation policy did not see the error";
}

// Each optional feature is enabled exactly when the device supports it, geometry shaders stay off,
// and both timeline-semaphore entry points are loaded.
TEST_F(VulkanTest, EnablesOptionalFeaturesOnlyWhereOffered) {
    const VkPhysicalDeviceFeatures& supported = Device().GetSupportedFeatures();
    const VkPhysicalDeviceFeatures& enabled = Device().GetEnabledFeatures();
    EXPECT_EQ(enabled.shaderStorageImageReadWithoutFormat, supported.shaderStorageImageReadWithoutFormat);
    EXPECT_EQ(enabled.shaderStorageImageWriteWithoutFormat, supported.shaderStorageImageWriteWithoutFormat);
    EXPECT_EQ(enabled.fillModeNonSolid, supported.fillModeNonSolid);
    EXPECT_EQ(enabled.geometryShader, VK_FALSE);
    EXPECT_NE(Device().GetWaitSemaphores(), nullptr);
    EXPECT_NE(Device().GetSemaphoreCounterValue(), nullptr);
}

// A size one past the limit throws with both numbers in the message, and a size of 0 throws as
// well.
TEST_F(VulkanTest, BuffersAreBudgetedWithinTheMaximumBufferSize) {
    const uint64_t limit = Device().GetMaxBufferSize();
    ASSERT_GT(limit, 0u);
    EXPECT_TRUE(nq::test::Throws(
        [&] {
            Device().CreateBuffer("big", limit + 1, HeapType::Default, {BufferUsage::Storage}, BufferState::Common,
                                  BufferFlags::None);
        },
        nq::test::TextPart(fmt::format("\"Failed to create buffer \"big\" with size {}. Max supported buffer size is {}.\"",
                                       limit + 1, limit))));
    EXPECT_THROW(Device().CreateBuffer("empty", 0, HeapType::Default, {}, BufferState::Common, BufferFlags::None),
                 nq::Exception);
}

// A 1 MiB buffer lowers the available figure by at least 1 MiB and is the only live allocation.
// Once the buffer has gone, the figure is back to exactly its earlier value and no allocation
// remains live.
TEST_F(VulkanTest, MemoryUsageFollowsAllocations) {
    const MemoryInfo before = Device().GetMemoryInfo();
    {
        auto buffer = Device().CreateBuffer("usage", 1 << 20, HeapType::Default, {BufferUsage::Storage},
                                            BufferState::Common, BufferFlags::None);
        const MemoryInfo during = Device().GetMemoryInfo();
        EXPECT_LE(during.available + (1u << 20), before.available);
        EXPECT_EQ(nq::vma::LiveAllocationCount(Device().GetAllocator()), 1u);
    }
    EXPECT_EQ(Device().GetMemoryInfo().available, before.available);
    EXPECT_EQ(nq::vma::LiveAllocationCount(Device().GetAllocator()), 0u);
}

}  // namespace

namespace {

using namespace nq::render;

TEST_F(VulkanTest, TexturesSamplersAndMapsOnTheDevice) {
    TextureDescription description;
    description.format = Format::R16G16B16A16Float;
    description.width = 8;
    description.height = 8;
    description.depthOrArraySize = 6;
    description.isArray = true;
    description.usage = TextureUsage::RenderTargetUnorderedAccess;
    // The texture is created in CopyDest but reports Common right afterwards.
    auto array = Device().CreateTexture("array", description, HeapType::Default, TextureState::CopyDest);
    auto& arrayVulkan = dynamic_cast<TextureVulkan&>(*array);
    EXPECT_EQ(arrayVulkan.GetLayerCount(), 6u);
    const VkImageView view = arrayVulkan.GetImageView();
    EXPECT_NE(view, VK_NULL_HANDLE);
    // A second call returns the same handle, so the view is made once and then kept.
    EXPECT_EQ(arrayVulkan.GetImageView(), view) << "made once";
    EXPECT_EQ(array->GetState(), TextureState::Common);

    description.isArray = false;
    // Without isArray, the same depthOrArraySize of 6 yields a single layer.
    auto single = Device().CreateTexture("single", description, HeapType::Default, TextureState::Common);
    EXPECT_EQ(dynamic_cast<TextureVulkan&>(*single).GetLayerCount(), 1u);

    TextureDescription depth;
    depth.format = Format::D32Float;
    depth.width = 16;
    depth.height = 16;
    depth.usage = TextureUsage::DepthStencil;
    auto depthTexture = Device().CreateTexture("depth", depth, HeapType::Default, TextureState::Common);
    EXPECT_NE(dynamic_cast<TextureVulkan&>(*depthTexture).GetImageView(), VK_NULL_HANDLE);

    TextureDescription storageDepth = depth;
    storageDepth.usage = TextureUsage::UnorderedAccess;
    // Storage usage on a depth format is refused, and the message names the texture and gives its
    // size, format, usage, mip levels, layers and samples.
    EXPECT_TRUE(nq::test::Throws(
        [&] { Device().CreateTexture("storage depth", storageDepth, HeapType::Default, TextureState::Common); },
        nq::test::TextPart("\"The Vulkan device does not support the texture \"storage depth\" "
                           "(16x16x1, format 23, usage 5, 1 mip levels, 1 layers, 1 samples)\"")));
    TextureDescription tooLarge = description;
    // One pixel wider than the device's maximum texture size throws.
    tooLarge.width = static_cast<int32_t>(Device().GetMaxTextureSize()) + 1;
    EXPECT_THROW(Device().CreateTexture("too large", tooLarge, HeapType::Default, TextureState::Common),
                 nq::Exception);

    SamplerDescription samplerDescription;
    samplerDescription.minFilter = FilterType::Linear;
    samplerDescription.magFilter = FilterType::Linear;
    samplerDescription.maxAnisotropy = 16;
    auto sampler = Device().CreateSampler("sampler", samplerDescription);
    EXPECT_NE(dynamic_cast<SamplerVulkan&>(*sampler).GetNativeSampler(), VK_NULL_HANDLE);

    auto readback = Device().CreateBuffer("readback", 1000, HeapType::Readback, {}, BufferState::Common,
                                          BufferFlags::None);
    auto& buffer = dynamic_cast<BufferVulkan&>(*readback);
    // Both maps return the same pointer, even for a range reaching the buffer's end. The map count
    // rises to 2, and the buffer counts as mapped until it has been unmapped as many times. A
    // further Unmap then throws.
    void* first = readback->Map(0, 0);
    void* second = readback->Map(990, 1000);  // a range at the very end
    EXPECT_EQ(first, second);
    EXPECT_EQ(buffer.GetMapCount(), 2);
    EXPECT_THROW(buffer.CheckUnmapped(), nq::Exception);
    readback->Unmap();
    readback->Unmap();
    EXPECT_NO_THROW(buffer.CheckUnmapped());
    EXPECT_THROW(readback->Unmap(), nq::Exception);
}

}  // namespace

namespace {

using namespace nq::render;

// The fixture's render enables neither the surface nor the swap-chain extension. A render created
// with 1 as its third argument enables VK_KHR_surface, and it enables VK_KHR_swapchain wherever
// the device supports it.
TEST_F(VulkanTest, PresentationModeEnablesTheSurfaceAndSwapChainExtensions) {
    const auto& plain = mVulkan->GetEnabledInstanceExtensions();
    EXPECT_EQ(std::find(plain.begin(), plain.end(), "VK_KHR_surface"), plain.end());
    EXPECT_EQ(std::find(Device().GetEnabledExtensions().begin(), Device().GetEnabledExtensions().end(),
                        "VK_KHR_swapchain"),
              Device().GetEnabledExtensions().end());

    auto presenting = Render::Create(kRenderTypeVulkan, 0, 1);
    auto& vulkan = dynamic_cast<RenderVulkan&>(*presenting);
    const auto& extensions = vulkan.GetEnabledInstanceExtensions();
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), "VK_KHR_surface"), extensions.end());
    auto& device = dynamic_cast<DeviceVulkan&>(presenting->GetAnyDevice());
    if (device.IsExtensionSupported("VK_KHR_swapchain")) {
        const auto& enabled = device.GetEnabledExtensions();
        EXPECT_NE(std::find(enabled.begin(), enabled.end(), "VK_KHR_swapchain"), enabled.end());
    }
    presenting.reset();
}

// Pointing the loader at a driver list that does not exist leaves no driver, and Render::Create
// must then throw NoDeviceException. The variable is restored before any check, so the skip below
// and the tests that follow see its old value.
TEST(RenderVulkanWithoutDevice, ReportsThatNoDeviceWasFound) {
    // A loader that finds no driver lists no physical device.
    const char* previous = std::getenv("VK_ICD_FILENAMES");
    // The value is copied because setenv may overwrite the string that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("VK_ICD_FILENAMES", "/nonexistent/no_icd.json", 1);
    std::string message;
    bool typed = false;
    try {
        Render::Create(kRenderTypeVulkan, 0, 0);
        message = "no exception";
    } catch (const nq::render::NoDeviceException& e) {
        typed = true;
        message = e.what();
    } catch (const nq::Exception& e) {
        message = e.what();
    }
    if (previous != nullptr) {
        setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
    } else {
        unsetenv("VK_ICD_FILENAMES");
    }
    // The loader says it found no driver, which was the point; nothing else
    // may have spoken.
    for (const nq::test::ValidationMessage& taken : nq::test::TakeValidationMessages()) {
        EXPECT_EQ(taken.id, "Loader Message") << taken.text;
    }
    // The failure is typed, so callers need no text to tell it from others.
    EXPECT_TRUE(typed) << message;
    // A volkInitialize failure means there is no loader at all, and the test is skipped. Otherwise
    // the message must give either the no-device text or the failed vkCreateInstance with
    // VK_ERROR_INCOMPATIBLE_DRIVER.
    if (message.find("volkInitialize()") != std::string::npos) {
        GTEST_SKIP() << "No Vulkan loader: " << message;
    }
    const bool noDevice = message.find("\"No suitable render device was found.\"") != std::string::npos;
    const bool noDriver = message.find("VK_ERROR_INCOMPATIBLE_DRIVER") != std::string::npos &&
                          message.find("vkCreateInstance(&createInfo, nullptr, &mInstance)") != std::string::npos;
    EXPECT_TRUE(noDevice || noDriver) << message;
}

}  // namespace
