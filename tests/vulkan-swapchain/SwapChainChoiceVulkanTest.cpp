// What a Vulkan swap chain is made with, chosen from made-up surface
// capabilities: no device or window needed.

#include "ExpectThrow.h"

#include <PluginBase/Render/Vulkan/BarriersVulkan.h>
#include <PluginBase/Render/Vulkan/SwapChainChoiceVulkan.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nq::render;

constexpr VkColorSpaceKHR kSrgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
constexpr VkColorSpaceKHR kExtended = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;

// One row for ChooseSurfaceFormatVulkan: the format asked for, the entries the surface offers in
// their order, and the format and colour space the choice must return. `what` names the row in
// failure messages.
struct FormatCase {
    const char* what;
    VkFormat wanted;
    std::vector<VkSurfaceFormatKHR> offered;
    VkSurfaceFormatKHR expected;
};

TEST(SwapChainChoiceVulkan, SurfaceFormatPrefersTheWantedOneThenTheEightBitOnesInOrder) {
    // A lone undefined entry frees the choice: the wanted format comes back with sRGB nonlinear,
    // and the entry's own extended colour space is dropped. The wanted format is found at any
    // position and keeps its offered colour space. Without it, B8G8R8A8 sRGB beats BGRA unorm and
    // RGBA sRGB, and RGBA sRGB beats RGBA unorm. When none of these is offered, the first entry is
    // taken. An undefined entry among others is taken like any other entry.
    const std::vector<FormatCase> cases = {
        {"one undefined entry leaves the choice free",
         VK_FORMAT_R16G16B16A16_SFLOAT,
         {{VK_FORMAT_UNDEFINED, kExtended}},
         {VK_FORMAT_R16G16B16A16_SFLOAT, kSrgb}},
        {"the wanted format wherever it is, with its colour space",
         VK_FORMAT_R8G8B8A8_UNORM,
         {{VK_FORMAT_B8G8R8A8_SRGB, kSrgb}, {VK_FORMAT_R8G8B8A8_UNORM, kExtended}},
         {VK_FORMAT_R8G8B8A8_UNORM, kExtended}},
        {"B8G8R8A8 sRGB wanted, only unorm ones offered: BGRA unorm",
         VK_FORMAT_B8G8R8A8_SRGB,
         {{VK_FORMAT_R8G8B8A8_UNORM, kSrgb}, {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}},
         {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}},
        {"BGRA sRGB comes before BGRA unorm wherever they stand",
         VK_FORMAT_R16G16B16A16_SFLOAT,
         {{VK_FORMAT_B8G8R8A8_UNORM, kSrgb}, {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}, {VK_FORMAT_B8G8R8A8_SRGB, kSrgb}},
         {VK_FORMAT_B8G8R8A8_SRGB, kSrgb}},
        {"RGBA sRGB before RGBA unorm",
         VK_FORMAT_R16G16B16A16_SFLOAT,
         {{VK_FORMAT_R8G8B8A8_UNORM, kSrgb}, {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}},
         {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}},
        {"nothing known: the first entry",
         VK_FORMAT_R8G8B8A8_UNORM,
         {{VK_FORMAT_A2B10G10R10_UNORM_PACK32, kExtended}, {VK_FORMAT_R16G16B16A16_SFLOAT, kSrgb}},
         {VK_FORMAT_A2B10G10R10_UNORM_PACK32, kExtended}},
        {"an undefined entry among others is just an entry",
         VK_FORMAT_R8G8B8A8_UNORM,
         {{VK_FORMAT_UNDEFINED, kSrgb}, {VK_FORMAT_R16G16B16A16_SFLOAT, kSrgb}},
         {VK_FORMAT_UNDEFINED, kSrgb}},
    };
    // Both fields are compared. The second row shows that the colour space comes from the offered
    // entry and not from a default.
    for (const FormatCase& c : cases) {
        const VkSurfaceFormatKHR chosen = ChooseSurfaceFormatVulkan(c.wanted, c.offered);
        EXPECT_EQ(chosen.format, c.expected.format) << c.what;
        EXPECT_EQ(chosen.colorSpace, c.expected.colorSpace) << c.what;
    }
    // An empty list leaves nothing to return, so the choice throws, and the message text is
    // checked as well as the throw.
    EXPECT_TRUE(nq::test::Throws([] { ChooseSurfaceFormatVulkan(VK_FORMAT_R8G8B8A8_UNORM, {}); },
                                 nq::test::Message("SwapChainVulkan: no surface formats available")));
}

TEST(SwapChainChoiceVulkan, BackBuffersReportTheFormatOfTheChosenSurfaceFormat) {
    // Pairs of chosen surface format and the Format the back buffers report. The request is
    // R16G16B16A16Float in every row, so only the last row, where surface and request agree,
    // involves the format asked for.
    const std::vector<std::pair<VkFormat, Format>> cases = {
        {VK_FORMAT_R8G8B8A8_UNORM, Format::R8G8B8A8Unorm},
        {VK_FORMAT_R8G8B8A8_SRGB, Format::R8G8B8A8UnormSrgb},
        {VK_FORMAT_B8G8R8A8_UNORM, Format::B8G8R8A8Unorm},
        {VK_FORMAT_B8G8R8A8_SRGB, Format::B8G8R8A8UnormSrgb},
        {VK_FORMAT_R16G16B16A16_SFLOAT, Format::R16G16B16A16Float},  // the format asked for
    };
    for (const auto& [surface, expected] : cases) {
        // The surface format is streamed into the failure message as its raw enum value.
        EXPECT_EQ(GetBackBufferFormatVulkan(surface, Format::R16G16B16A16Float), expected) << surface;
    }
    // These are compared as raw integers of the returned Format, with the same request for both.
    // The two results differ as the surface format differs, so the value follows the surface. The
    // same integers are checked on real back buffers in SwapChainVulkanTest.
    EXPECT_EQ(static_cast<int>(GetBackBufferFormatVulkan(VK_FORMAT_B8G8R8A8_UNORM, Format::R8G8B8A8Unorm)), 40);
    EXPECT_EQ(static_cast<int>(GetBackBufferFormatVulkan(VK_FORMAT_B8G8R8A8_SRGB, Format::R8G8B8A8Unorm)), 41);
}

TEST(SwapChainChoiceVulkan, PresentModeIsFifoWhateverElseIsOffered) {
    // FIFO alone, FIFO after immediate and mailbox, and FIFO after mailbox and relaxed FIFO.
    // Neither mailbox nor relaxed FIFO is picked over plain FIFO, wherever FIFO stands in the
    // list.
    const std::vector<std::vector<VkPresentModeKHR>> offered = {
        {VK_PRESENT_MODE_FIFO_KHR},
        {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR},
        {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR, VK_PRESENT_MODE_FIFO_KHR},
    };
    for (const auto& modes : offered) {
        // The mode count tells the rows apart in a failure.
        EXPECT_EQ(ChoosePresentModeVulkan(modes), VK_PRESENT_MODE_FIFO_KHR) << modes.size() << " modes";
    }
    // A surface without FIFO breaks the Vulkan rules; making the swap chain
    // anyway would hand the driver a mode it never offered.
    EXPECT_TRUE(nq::test::Throws([] { ChoosePresentModeVulkan({VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}); },
                                 nq::test::Message("SwapChainVulkan: the surface does not offer the FIFO present mode "
                                                   "(it offers [0, 1])")));
    // An empty list has no FIFO either. Only the exception type is checked here, not the message.
    EXPECT_THROW(ChoosePresentModeVulkan({}), nq::Exception);
}

// Sets only the fields the choice functions read in these tests; every other field is zero from
// the value-initialisation. Colour-attachment usage and opaque composite alpha are valid defaults
// for tests that do not override them. The extent limits default to 1x1 through 4096x4096.
VkSurfaceCapabilitiesKHR Capabilities(uint32_t minImages, uint32_t maxImages, VkExtent2D current,
                                      VkExtent2D minExtent = {1, 1}, VkExtent2D maxExtent = {4096, 4096}) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageCount = minImages;
    caps.maxImageCount = maxImages;
    caps.currentExtent = current;
    caps.minImageExtent = minExtent;
    caps.maxImageExtent = maxExtent;
    caps.supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    caps.supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    return caps;
}

TEST(SwapChainChoiceVulkan, ExtentIsTheWindowsUnlessTheSurfaceLeavesItToTheSwapChain) {
    // UINT32_MAX in both axes of currentExtent is the Vulkan marker for a surface whose size the
    // swap chain decides.
    constexpr uint32_t kFree = UINT32_MAX;
    struct Case {
        const char* what;
        VkSurfaceCapabilitiesKHR caps;
        VkExtent2D wanted;
        VkExtent2D expected;
    };
    // A fixed currentExtent wins over the wanted size, even when it is 0x0. A free extent takes
    // the wanted size clamped per axis between the minimum and maximum extents. For example,
    // 300x200 with a maximum of 256x128 gives 256x128, and 10x10 with a minimum of 64x32 gives
    // 64x32.
    const std::vector<Case> cases = {
        {"the window decides", Capabilities(2, 8, {640, 480}), {100, 100}, {640, 480}},
        {"a window without area stays so", Capabilities(2, 8, {0, 0}), {100, 100}, {0, 0}},
        {"free: the wanted size", Capabilities(2, 8, {kFree, kFree}), {300, 200}, {300, 200}},
        {"free: clamped to the largest", Capabilities(2, 8, {kFree, kFree}, {1, 1}, {256, 128}), {300, 200},
         {256, 128}},
        {"free: raised to the smallest", Capabilities(2, 8, {kFree, kFree}, {64, 32}, {256, 128}), {10, 10},
         {64, 32}},
    };
    for (const Case& c : cases) {
        const VkExtent2D extent = ChooseSwapChainExtentVulkan(c.caps, c.wanted.width, c.wanted.height);
        EXPECT_EQ(extent.width, c.expected.width) << c.what;
        EXPECT_EQ(extent.height, c.expected.height) << c.what;
    }
}

TEST(SwapChainChoiceVulkan, ImageCountIsTheBufferCountWithinTheSurfaceLimits) {
    struct Case {
        const char* what;
        uint32_t min, max, wanted, expected;
    };
    // Wanted 2 with a minimum of 3 gives 3, and wanted 6 with a maximum of 4 gives 4. A maximum of
    // 0 means no upper bound, so 16 stays 16. Minimum 3 with maximum 2 gives 3, so the minimum
    // takes precedence when the limits conflict.
    const std::vector<Case> cases = {
        {"within the limits", 2, 8, 3, 3},
        {"raised to the minimum", 3, 8, 2, 3},
        {"a maximum of 0 does not limit", 2, 0, 16, 16},
        {"lowered to the maximum", 2, 4, 6, 4},
        {"the minimum wins over a smaller maximum", 3, 2, 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSwapChainImageCountVulkan(Capabilities(c.min, c.max, {1, 1}), c.wanted), c.expected)
            << c.what;
    }
}

TEST(SwapChainChoiceVulkan, CompositeAlphaIsTheFirstSupportedInOrder) {
    struct Case {
        VkCompositeAlphaFlagsKHR supported;
        VkCompositeAlphaFlagBitsKHR expected;
    };
    // Each row pairs a supported mask with the bit that must win. Opaque beats inherit,
    // pre-multiplied beats post-multiplied, and post-multiplied beats inherit. A mask of 0 still
    // yields opaque rather than throwing.
    const std::vector<Case> cases = {
        {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
        {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
         VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR},
        {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
         VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR},
        {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR},
        {0, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
    };
    for (const Case& c : cases) {
        VkSurfaceCapabilitiesKHR caps = Capabilities(2, 8, {1, 1});
        // Overrides the opaque default that Capabilities sets, so each row's mask alone decides.
        caps.supportedCompositeAlpha = c.supported;
        EXPECT_EQ(ChooseCompositeAlphaVulkan(caps), c.expected) << "supported " << c.supported;
    }
}

TEST(SwapChainChoiceVulkan, UsageKeepsTransfersAndColourAttachmentAndNeedsTheLatter) {
    VkSurfaceCapabilitiesKHR caps = Capabilities(2, 8, {1, 1});
    // Sampled and storage are supported but are not requested for swap-chain images. Only transfer
    // source, transfer destination and colour attachment are kept.
    caps.supportedUsageFlags = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                               VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                               VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    EXPECT_EQ(ChooseSwapChainImageUsageVulkan(caps), VkImageUsageFlags{VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                                                       VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                                                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT});
    caps.supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    // With transfers unsupported they are left out, so each kept bit depends on the surface
    // offering it.
    EXPECT_EQ(ChooseSwapChainImageUsageVulkan(caps), VkImageUsageFlags{VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT});
    caps.supportedUsageFlags = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    // Without colour-attachment usage the images could not be render targets, so the choice throws
    // even though other usages are offered.
    EXPECT_TRUE(nq::test::Throws([&] { ChooseSwapChainImageUsageVulkan(caps); },
                                 nq::test::Message("SwapChainVulkan: surface does not support COLOR_ATTACHMENT usage")));
}

TEST(SwapChainChoiceVulkan, BarriersOutOfAnAcquiredImageStartAfterTheAcquireWait) {
    // The queue waits for an acquired image at the colour-attachment-output
    // stage; a layout change starting at the top of the pipe would not be
    // ordered after that wait and could run while the image is still shown.
    struct Case {
        TextureState from;
        TextureState to;
        VkImageLayout oldLayout;
    };
    // The two old states a swap-chain image is seen in by these tests: Common for an image not yet
    // used, whose layout is undefined, and Present for one that held a frame, whose layout is
    // present-source.
    const std::vector<Case> cases = {
        {TextureState::Common, TextureState::RenderTarget, VK_IMAGE_LAYOUT_UNDEFINED},
        {TextureState::Present, TextureState::RenderTarget, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
        {TextureState::Present, TextureState::CopyDest, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
    };
    for (const Case& c : cases) {
        // The third argument marks the texture as a swap-chain image. Its barrier then starts at
        // colour-attachment output with no source access, while the same transition without the
        // flag starts at the top of the pipe.
        const TextureBarrierVulkan image = MakeTextureBarrierVulkan(c.from, c.to, true);
        EXPECT_EQ(image.srcStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT})
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        EXPECT_EQ(image.srcAccess, 0u) << "nothing of the presentation to make visible";
        EXPECT_EQ(image.oldLayout, c.oldLayout);
        // Textures of the device's own keep the top of the pipe.
        EXPECT_EQ(MakeTextureBarrierVulkan(c.from, c.to).srcStage,
                  VkPipelineStageFlags{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT});
    }
    // Other old states keep their own stage either way.
    EXPECT_EQ(MakeTextureBarrierVulkan(TextureState::CopySource, TextureState::Present, true).srcStage,
              VkPipelineStageFlags{VK_PIPELINE_STAGE_TRANSFER_BIT});
}

}  // namespace
