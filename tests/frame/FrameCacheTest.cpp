// The per-thread frame cache on the Vulkan device: grow-only buffers, the
// objects made once per context, the depth texture following the tile, and
// the ramp and gradient packs reaching their textures row for row.

#include "FrameCache.h"

#include "FrameDeviceFixture.h"
#include "PackedBlocks.h"
#include "PipelineTestHelpers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace frametest {
namespace {

using FrameCacheTest = FrameDeviceTest;

// Runs the call and returns the what() text of any std::exception it throws, or "no exception"
// when it returns, so a find() for an expected message fails on a call that succeeds. Exceptions
// not derived from std::exception pass through.
template <typename F>
std::string MessageOf(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// Resize returns true only when it makes a new buffer. The new size is the count times the element
// size with nothing added: 10 Vertex elements of 48 bytes give 480 bytes, and 11 give 528.
TEST_F(FrameCacheTest, BufferWrappersGrowToExactSizesAndNeverShrink) {
    auto vertexes = MakeStructuredBuffer<Vertex>(Device(), "Vertexes", HeapType::Default,
                                                 {BufferUsage::Storage, BufferUsage::Vertex}, BufferState::Common,
                                                 BufferFlags::AllowUnorderedAccess);
    // No buffer exists before the first Resize.
    EXPECT_EQ(vertexes->GetBuffer(), nullptr);
    EXPECT_EQ(vertexes->GetElementSize(), 48);

    EXPECT_TRUE(vertexes->Resize(10));
    Buffer* first = vertexes->GetBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSize(), 480u);
    EXPECT_EQ(first->GetName(), "Vertexes");
    EXPECT_TRUE(first->HasUsage(BufferUsage::Vertex));

    // A count at or below the held capacity returns false and keeps the same buffer, yet the
    // requested count still follows the latest call (5 here).
    EXPECT_FALSE(vertexes->Resize(5)) << "a smaller request keeps the buffer";
    EXPECT_EQ(vertexes->GetBuffer(), first);
    EXPECT_EQ(vertexes->GetRequestedCount(), 5);
    EXPECT_FALSE(vertexes->Resize(10));
    EXPECT_EQ(vertexes->GetBuffer(), first);

    EXPECT_TRUE(vertexes->Resize(11));
    EXPECT_EQ(vertexes->GetBuffer()->GetSize(), 528u) << "no head-room beyond the request";

    // An element size of 0 counts as 4 bytes.
    BufferWrapper words(Device(), "Words", 0, HeapType::Upload, {BufferUsage::Storage}, BufferState::GenericRead,
                        BufferFlags::None);
    EXPECT_TRUE(words.Resize(3));
    // 3 elements of the 4-byte default give 12 bytes.
    EXPECT_EQ(words.GetBuffer()->GetSize(), 12u);
}

// A failed resize throws a message that names the buffer, and the buffer already held stays in
// place.
TEST_F(FrameCacheTest, ImpossibleSizesFailByNameAndKeepTheHeldBuffer) {
    auto dots = MakeStructuredBuffer<WireDot>(Device(), "WireDotsBuffer", HeapType::Default, {BufferUsage::Storage},
                                              BufferState::Common, BufferFlags::AllowUnorderedAccess);
    ASSERT_TRUE(dots->Resize(4));
    Buffer* held = dots->GetBuffer();

    EXPECT_NE(MessageOf([&] { dots->Resize(-1); }).find("Invalid element count of -1 for the buffer WireDotsBuffer"),
              std::string::npos);
    EXPECT_EQ(dots->GetBuffer(), held);

    const uint64_t largest = Device().GetMaxBufferSize();
    ASSERT_GT(largest, 0u) << "the device reports its largest buffer";
    // This is one element more than the device's largest buffer can hold, so the byte size passes
    // GetMaxBufferSize.
    const auto tooMany = static_cast<int32_t>(largest / sizeof(WireDot) + 1);
    const std::string message = MessageOf([&] { dots->Resize(tooMany); });
    EXPECT_NE(message.find("WireDotsBuffer"), std::string::npos) << message;
    EXPECT_EQ(dots->GetBuffer(), held) << "a failed growth leaves the held buffer";

    auto empty = MakeStructuredBuffer<Wire>(Device(), "WireBuffer", HeapType::Default, {BufferUsage::Storage},
                                            BufferState::Common, BufferFlags::AllowUnorderedAccess);
    // A first request for zero elements also throws and names the buffer; only the name is checked
    // here.
    const std::string zero = MessageOf([&] { empty->Resize(0); });
    EXPECT_NE(zero.find("WireBuffer"), std::string::npos) << zero;
}

// The frame cache is found per context and built in two steps. GetOrCreateFrameCache makes an
// incomplete cache with its sampler description, and CreateResources then fills in the buffers,
// textures and draw objects until IsComplete holds.
TEST_F(FrameCacheTest, OneCachePerContextMadeOnceAndCheckedByType) {
    Cache& cache = GetOrCreateFrameCache(Context());
    EXPECT_EQ(&GetOrCreateFrameCache(Context()), &cache);
    EXPECT_FALSE(cache.IsComplete());
    EXPECT_EQ(cache.mSamplerDescription.minFilter, FilterType::Linear);
    EXPECT_EQ(cache.mSamplerDescription.addressV, TextureAddressMode::Clamp);

    cache.CreateResources(Device(), Context());
    ASSERT_TRUE(cache.IsComplete());
    EXPECT_EQ(cache.mUploadZeroCounters->GetSize(), 16u);
    EXPECT_EQ(cache.mWireCounters->GetSize(), 16u);
    EXPECT_EQ(cache.mDrawIndirectArgs->GetSize(), 32u);
    EXPECT_TRUE(cache.mDrawIndirectArgs->HasUsage(BufferUsage::Indirect));
    EXPECT_TRUE(cache.mGeometryIndirectArgs->HasUsage(BufferUsage::Indirect));
    // The ramps texture holds 1024 floats a row over 9 rows: 1024 × 9 × 4 = 36864 bytes, the size
    // the pack refusal test names.
    EXPECT_EQ(cache.mRampsTexture->GetDescription().width, 1024);
    EXPECT_EQ(cache.mRampsTexture->GetDescription().height, 9);
    EXPECT_EQ(cache.mRampsTexture->GetDescription().format, Format::R32Float);
    // Gradients are 3 rows of 1024 four-float texels: 1024 × 3 × 16 = 49152 bytes.
    EXPECT_EQ(cache.mGradientsTexture->GetDescription().height, 3);
    EXPECT_EQ(cache.mGradientsTexture->GetDescription().format, Format::R32G32B32A32Float);
    EXPECT_EQ(cache.mVertexes->GetElementSize(), 48);
    EXPECT_EQ(cache.mIndexes->GetElementSize(), 4);

    DrawWire* draw = cache.mDrawWire.get();
    Buffer* zeros = cache.mUploadZeroCounters.get();
    // A second CreateResources on a complete cache rebuilds nothing, which the unchanged object
    // pointers show.
    cache.CreateResources(Device(), Context());
    EXPECT_EQ(cache.mDrawWire.get(), draw) << "a complete cache is left alone";
    EXPECT_EQ(cache.mUploadZeroCounters.get(), zeros);

    // A context whose device cache belongs to someone else.
    struct Foreign : DeviceCache {};
    // Storing another DeviceCache subtype in the context makes the lookup throw std::bad_cast
    // instead of handing back a cache of the wrong type.
    Context().mDeviceCache = UniquePtr<DeviceCache>(new Foreign(), [](DeviceCache* c) { delete c; });
    EXPECT_THROW(GetOrCreateFrameCache(Context()), std::bad_cast);
}

// The depth texture is made from the target's size on first demand, kept while that size matches
// and replaced when it changes. The grow-only buffers are untouched by this.
TEST_F(FrameCacheTest, TheDepthTextureFollowsTheTileAndBuffersStay) {
    Cache& cache = GetOrCreateFrameCache(Context());
    cache.CreateResources(Device(), Context());
    ASSERT_TRUE(cache.mVertexes->Resize(100));
    Buffer* vertexes = cache.mVertexes->GetBuffer();

    auto wide = MakeTarget(96, 40, {0, 0, 0, 0});
    auto narrow = MakeTarget(30, 70, {0, 0, 0, 0});
    cache.UpdateDepthTexture(Device(), *wide);
    Texture* depth = cache.mDepthTexture.get();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetDescription().format, Format::D32Float);
    EXPECT_EQ(depth->GetDescription().usage, TextureUsage::DepthStencil);
    EXPECT_EQ(depth->GetDescription().clearDepth, 1.0);
    EXPECT_EQ(depth->GetDescription().width, 96);

    auto sameSize = MakeTarget(96, 40, {0, 0, 0, 0});
    cache.UpdateDepthTexture(Device(), *sameSize);
    // Equal width and height keep the same texture object.
    EXPECT_EQ(cache.mDepthTexture.get(), depth);

    cache.UpdateDepthTexture(Device(), *narrow);
    EXPECT_EQ(cache.mDepthTexture->GetDescription().width, 30);
    EXPECT_EQ(cache.mDepthTexture->GetDescription().height, 70);
    EXPECT_EQ(cache.mVertexes->GetBuffer(), vertexes);
}

// Depth-of-field objects stay null after CreateResources and are made only by CreateDOFWrappers,
// once. The accumulation texture follows the target's size the same way the depth texture does.
TEST_F(FrameCacheTest, DepthOfFieldObjectsAreMadeOnDemandAndFollowTheTile) {
    Cache& cache = GetOrCreateFrameCache(Context());
    cache.CreateResources(Device(), Context());
    EXPECT_EQ(cache.mDOFSet, nullptr);
    EXPECT_EQ(cache.mAccumulationTexture, nullptr);
    cache.CreateDOFWrappers(Device());
    ASSERT_NE(cache.mDOFSet, nullptr);
    ASSERT_NE(cache.mDOFAccumulate, nullptr);
    ASSERT_NE(cache.mDOFResolve, nullptr);
    const DOFSet* set = cache.mDOFSet.get();
    cache.CreateDOFWrappers(Device());
    EXPECT_EQ(cache.mDOFSet.get(), set);

    auto wide = MakeTarget(96, 40, {0, 0, 0, 0}, Format::R8G8B8A8Unorm);
    cache.UpdateAccumulationTexture(Device(), *wide);
    Texture* accumulation = cache.mAccumulationTexture.get();
    ASSERT_NE(accumulation, nullptr);
    // Four floats whatever the target's format: the sum of many 8-bit views
    // keeps its precision.
    EXPECT_EQ(accumulation->GetDescription().format, Format::R32G32B32A32Float);
    EXPECT_EQ(accumulation->GetDescription().usage, TextureUsage::RenderTargetUnorderedAccess);
    EXPECT_EQ(accumulation->GetDescription().width, 96);
    cache.UpdateAccumulationTexture(Device(), *MakeTarget(96, 40, {0, 0, 0, 0}));
    EXPECT_EQ(cache.mAccumulationTexture.get(), accumulation);
    cache.UpdateAccumulationTexture(Device(), *MakeTarget(30, 70, {0, 0, 0, 0}));
    EXPECT_EQ(cache.mAccumulationTexture->GetDescription().width, 30);
    EXPECT_EQ(cache.mAccumulationTexture->GetDescription().height, 70);
}

TEST_F(FrameCacheTest, PacksOfAnotherSizeThanTheirTexturesAreRefused) {
    // What the rows hold is seen through the draws that sample them; here,
    // a pack whose size differs from its texture's is refused before any
    // byte is copied.
    Cache& cache = GetOrCreateFrameCache(Context());
    cache.CreateResources(Device(), Context());
    struct Case {
        size_t ramps, gradients;
        std::string message;
    };
    // Each case spoils one pack and keeps the other at its exact texture size, so the message
    // names the spoiled one: 100 against 36864 bytes for Ramps, and 49152 + 16 = 49168 against
    // 49152 for Gradients.
    const Case cases[] = {
        {100, Cache::kGradientsBytes, "The packed block Ramps holds 100 bytes, its texture 36864"},
        {Cache::kRampsBytes, Cache::kGradientsBytes + 16, "The packed block Gradients holds 49168 bytes, its texture 49152"},
    };
    for (const Case& test : cases) {
        PackedBlocks blocks;
        blocks.Add("Ramps", std::vector<std::byte>(test.ramps));
        blocks.Add("Gradients", std::vector<std::byte>(test.gradients));
        const nq::PackedParametersView& view = blocks.View();
        // The refusal is expected to leave Submit as an exception, which MessageOf turns into
        // text.
        const std::string message = MessageOf([&] {
            Submit([&](CommandList& list) {
                nq::CommandListWrapper wrapper(list);
                cache.UpdateRampsAndGradientsTextures(wrapper, view);
            });
        });
        EXPECT_NE(message.find(test.message), std::string::npos) << message;
    }
}

// Outlines made up here: contour k has k + 3 points, its bounds and indices
// follow from them, every other one a hole.
SourceContours MakeContours(int32_t count, float shift) {
    // firstPoint is the number of points already pushed, and endPoint is one past the last.
    // Contour 0 covers 0..3, contour 1 covers 3..7 and contour 2 covers 7..12, so three contours
    // hold 3 + 4 + 5 = 12 points.
    SourceContours contours;
    for (int32_t k = 0; k < count; ++k) {
        ContourInfo info;
        info.firstPoint = static_cast<int32_t>(contours.points.size());
        info.pointCount = k + 3;
        info.endPoint = info.firstPoint + info.pointCount;
        info.isOuter = k % 2 == 0 ? 1 : 0;
        // Bounds start at the float extremes so the first point sets both corners.
        info.boundsMin = glm::vec2(std::numeric_limits<float>::max());
        info.boundsMax = glm::vec2(std::numeric_limits<float>::lowest());
        for (int32_t i = 0; i < info.pointCount; ++i) {
            const glm::vec2 p{shift + 10.0f * static_cast<float>(k) + static_cast<float>(i) * 1.25f,
                              static_cast<float>(i * i) * 0.5f - static_cast<float>(k)};
            contours.points.push_back(p);
            info.boundsMin = glm::min(info.boundsMin, p);
            info.boundsMax = glm::max(info.boundsMax, p);
        }
        contours.contours.push_back(info);
    }
    return contours;
}


// Copies the raw bytes of the values, padding included, for a byte-for-byte comparison with what
// the GPU reads back.
template <typename T>
std::vector<uint8_t> BytesOf(const std::vector<T>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST_F(FrameCacheTest, ContourRecordsAndPointsReachTheirBuffersAsTheyAre) {
    Cache& cache = GetOrCreateFrameCache(Context());
    cache.CreateResources(Device(), Context());
    // ContourInfo records are 32 bytes and points 8 bytes (a glm::vec2); these are the strides the
    // expected sizes below multiply by.
    EXPECT_EQ(cache.mContourInfo->GetElementSize(), 32);
    EXPECT_EQ(cache.mContourPoints->GetElementSize(), 8);
    // The bytes the GPU reads from a buffer, through a copy.
    const auto readBack = [&](Buffer& buffer) {
        return vktest::Read(*vktest::ReadBackBuffer(Device(), *Context().mCommandQueue, buffer));
    };
    const auto upload = [&](const SourceContours& contours) {
        Submit([&](CommandList& list) {
            nq::CommandListWrapper wrapper(list);
            cache.UploadContours(wrapper, contours);
        });
    };

    // No outlines: nothing is made.
    upload(SourceContours{});
    // An empty upload leaves both wrappers without buffers.
    EXPECT_EQ(cache.mContourInfo->GetBuffer(), nullptr);
    EXPECT_EQ(cache.mContourPoints->GetBuffer(), nullptr);

    struct Case {
        std::string what;
        int32_t contours;
        float shift;
        size_t infoBytes, pointBytes;  // the buffers' sizes afterwards
    };
    // Three contours give 12 × 8 = 96 bytes of points. Four contours hold 3 + 4 + 5 + 6 = 18
    // points, or 144 bytes. Two contours hold 7 points, which fit in the 18-point buffer from the
    // case before, so both sizes stay.
    const Case cases[] = {
        {"three outlines", 3, 0.0f, 3 * 32, 12 * 8},
        {"more outlines grow both buffers", 4, 100.0f, 4 * 32, 18 * 8},
        {"fewer outlines fill the front of the larger buffers", 2, -50.0f, 4 * 32, 18 * 8},
    };
    // The cases run in order on the same cache, so each case's buffer sizes depend on the uploads
    // before it.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const SourceContours contours = MakeContours(test.contours, test.shift);
        upload(contours);
        ASSERT_NE(cache.mContourInfo->GetBuffer(), nullptr);
        ASSERT_NE(cache.mContourPoints->GetBuffer(), nullptr);
        EXPECT_TRUE(cache.mContourInfo->GetBuffer()->HasUsage(BufferUsage::Uniform));
        const std::vector<uint8_t> info = readBack(*cache.mContourInfo->GetBuffer());
        const std::vector<uint8_t> points = readBack(*cache.mContourPoints->GetBuffer());
        ASSERT_EQ(info.size(), test.infoBytes);
        ASSERT_EQ(points.size(), test.pointBytes);
        const std::vector<uint8_t> expectedInfo = BytesOf(contours.contours);
        const std::vector<uint8_t> expectedPoints = BytesOf(contours.points);
        // Only the front is compared, since a buffer may be larger than the data uploaded, as in
        // the third case.
        EXPECT_EQ(std::vector<uint8_t>(info.begin(), info.begin() + static_cast<std::ptrdiff_t>(expectedInfo.size())),
                  expectedInfo);
        EXPECT_EQ(
            std::vector<uint8_t>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(expectedPoints.size())),
            expectedPoints);
    }

    // Outlines without points (an image whose shapes have none left) still
    // get a point buffer of at least one element.
    SourceContours pointless;
    pointless.contours.push_back(ContourInfo{});
    auto fresh = MakeStructuredBuffer<glm::vec2>(Device(), "ContourPoints", HeapType::Upload, {BufferUsage::Uniform},
                                                 BufferState::GenericRead, BufferFlags::None);
    // A new empty wrapper replaces the cache's point buffer, so the upload below has to make one.
    cache.mContourPoints = std::move(fresh);
    upload(pointless);
    ASSERT_NE(cache.mContourPoints->GetBuffer(), nullptr);
    // The result is one zeroed vec2 element, 8 bytes.
    EXPECT_EQ(readBack(*cache.mContourPoints->GetBuffer()), std::vector<uint8_t>(8, 0));
}

}  // namespace
}  // namespace frametest
