// The bounding-volume debug draws on the Vulkan device: a hand-made
// hierarchy over three triangles, drawn level by level as box outlines with
// the test point and the mesh point closest to it, and the triangles with
// the closest one picked out. Every line is checked against the pixels a
// pinhole camera, computed here, puts the boxes' edges on; the closest point
// is found here by brute force over the triangles' surfaces.

#include "FrameCache.h"
#include "HierarchyDraws.h"

#include "FrameDeviceFixture.h"
#include "PipelineTestHelpers.h"

#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace frametest {
namespace {

using nq::CommandListWrapper;
using Attachment = nq::RenderShaderWrapperBase::Attachment;

constexpr int32_t kDebugWidth = 64;
constexpr int32_t kDebugHeight = 48;
constexpr float kDebugFocal = 64.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;
constexpr uint32_t kNull = 0xFFFFFFFFu;  // no parent, child or triangle

// A hierarchy node as the shaders read it: bounds (x, y, z, unused), then
// the links.
struct LBVHNode {
    float mBoundsMin[4];
    float mBoundsMax[4];
    uint32_t mParent;
    uint32_t mChildL;
    uint32_t mChildR;
    uint32_t mPrimitiveIndex;
};
static_assert(sizeof(LBVHNode) == 48);

const glm::vec4 kNodesColor{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kTestPointColor{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kClosestColor{0.0f, 0.4f, 1.0f, 1.0f};
const glm::vec4 kTrianglesColor{1.0f, 1.0f, 0.0f, 1.0f};
const glm::vec3 kTestPoint{24.0f, -18.0f, 60.0f};
constexpr float kMarkerSize = 1.5f;  // half the size of the point markers

// Scene space is camera space: the camera at the origin looks along +z,
// rows go down with y. A point lands on (f x / z + W / 2, f y / z + H / 2).
glm::vec2 PinholePixel(const glm::vec3& p) {
    return {kDebugFocal * p.x / p.z + kDebugWidth / 2.0f, kDebugFocal * p.y / p.z + kDebugHeight / 2.0f};
}

// The clip-space matrix of that camera (depth 0 at the near plane, 1 at the
// far one; clip y up).
glm::mat4 WorldViewProj() {
    glm::mat4 m(0.0f);
    m[0][0] = 2.0f * kDebugFocal / kDebugWidth;
    m[1][1] = -2.0f * kDebugFocal / kDebugHeight;
    m[2][2] = kFar / (kFar - kNear);
    m[2][3] = 1.0f;
    m[3][2] = -kNear * kFar / (kFar - kNear);
    return m;
}

const std::array<std::array<glm::vec3, 3>, 3> kTriangles = {{
    {{{-20.0f, -12.0f, 70.0f}, {-4.0f, -14.0f, 75.0f}, {-12.0f, 2.0f, 72.0f}}},
    {{{4.0f, -10.0f, 60.0f}, {20.0f, -6.0f, 65.0f}, {10.0f, 8.0f, 62.0f}}},
    {{{-8.0f, 6.0f, 90.0f}, {14.0f, 10.0f, 95.0f}, {0.0f, 18.0f, 85.0f}}},
}};

struct Box {
    glm::vec3 min;
    glm::vec3 max;
};

Box TriangleBox(size_t t) {
    Box box{kTriangles[t][0], kTriangles[t][0]};
    for (const glm::vec3& corner : kTriangles[t]) {
        box.min = glm::min(box.min, corner);
        box.max = glm::max(box.max, corner);
    }
    return box;
}

Box Union(const Box& a, const Box& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// Leaves 0 to 2 hold triangles 2, 0 and 1 (not their own index); node 4
// joins leaves 0 and 1, the root (node 3) joins node 4 and leaf 2. Depths:
// root 0; node 4 and leaf 2 1; leaves 0 and 1 2.
struct Hierarchy {
    std::vector<LBVHNode> nodes;
    std::vector<Box> boxes;
    std::vector<uint32_t> depths;
};

Hierarchy MakeHierarchy() {
    Hierarchy h;
    h.boxes = {TriangleBox(2), TriangleBox(0), TriangleBox(1)};
    h.boxes.push_back(Union(Union(h.boxes[0], h.boxes[1]), h.boxes[2]));
    h.boxes.push_back(Union(h.boxes[0], h.boxes[1]));
    h.depths = {2, 2, 1, 0, 1};
    const uint32_t parents[5] = {4, 4, 3, kNull, 3};
    const uint32_t left[5] = {kNull, kNull, kNull, 4, 0};
    const uint32_t right[5] = {kNull, kNull, kNull, 2, 1};
    const uint32_t primitive[5] = {2, 0, 1, kNull, kNull};
    for (size_t i = 0; i < 5; ++i) {
        LBVHNode node{};
        const Box& box = h.boxes[i];
        for (int c = 0; c < 3; ++c) {
            node.mBoundsMin[c] = box.min[c];
            node.mBoundsMax[c] = box.max[c];
        }
        node.mBoundsMin[3] = node.mBoundsMax[3] = 0.0f;
        node.mParent = parents[i];
        node.mChildL = left[i];
        node.mChildR = right[i];
        node.mPrimitiveIndex = primitive[i];
        h.nodes.push_back(node);
    }
    return h;
}

struct ClosestPoint {
    size_t triangle = 0;
    glm::vec3 point{0.0f};
};

// The nearest of a fine barycentric grid over each triangle (its spacing
// below a hundredth of a scene unit here).
ClosestPoint BruteForceClosest(const glm::vec3& q) {
    constexpr int kSteps = 2000;
    ClosestPoint best;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t t = 0; t < kTriangles.size(); ++t) {
        const auto& [a, b, c] = kTriangles[t];
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; i + j <= kSteps; ++j) {
                const float u = static_cast<float>(i) / kSteps;
                const float v = static_cast<float>(j) / kSteps;
                const glm::vec3 p = a + u * (b - a) + v * (c - a);
                const float d = glm::dot(p - q, p - q);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = {t, p};
                }
            }
        }
    }
    return best;
}

struct Segment {
    glm::vec2 a;
    glm::vec2 b;
    glm::vec4 color;
};

void AddBox(const Box& box, const glm::vec4& color, std::vector<Segment>& segments) {
    const auto corner = [&](int bits) {
        return glm::vec3((bits & 1) ? box.max.x : box.min.x, (bits & 2) ? box.max.y : box.min.y,
                         (bits & 4) ? box.max.z : box.min.z);
    };
    for (int from = 0; from < 8; ++from) {
        for (int axis : {1, 2, 4}) {
            if ((from & axis) == 0) {
                segments.push_back({PinholePixel(corner(from)), PinholePixel(corner(from | axis)), color});
            }
        }
    }
}

float DistanceToSegment(const glm::vec2& p, const Segment& s) {
    const glm::vec2 ab = s.b - s.a;
    const float lengthSq = glm::dot(ab, ab);
    const float t = lengthSq > 0.0f ? std::clamp(glm::dot(p - s.a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (s.a + t * ab));
}

bool SameColor(const std::array<float, 4>& pixel, const glm::vec4& color) {
    for (int c = 0; c < 4; ++c) {
        if (std::abs(pixel[static_cast<size_t>(c)] - color[c]) > 1e-5f) {
            return false;
        }
    }
    return true;
}

// Every coloured pixel lies within a pixel of a line of its colour, and
// every line is drawn along its length (its ends aside): near each point of
// it some pixel has its colour.
void ExpectLines(const Image& image, const std::vector<Segment>& segments) {
    constexpr float kReach = 1.0f;
    int64_t stray = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const std::array<float, 4> pixel = image.At(x, y);
            if (pixel[3] == 0.0f) {
                continue;
            }
            const glm::vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const bool explained = std::any_of(segments.begin(), segments.end(), [&](const Segment& s) {
                return SameColor(pixel, s.color) && DistanceToSegment(centre, s) <= kReach;
            });
            if (!explained && ++stray <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " (" << pixel[0] << ", " << pixel[1] << ", "
                              << pixel[2] << ", " << pixel[3] << ") lies on no expected line";
            }
        }
    }
    EXPECT_EQ(stray, 0);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const float length = glm::length(s.b - s.a);
        int32_t missing = 0;
        for (float along = 1.0f; along < length - 1.0f; along += 0.25f) {
            const glm::vec2 p = s.a + (s.b - s.a) * (along / length);
            bool found = false;
            for (int32_t y = static_cast<int32_t>(p.y) - 2; y <= static_cast<int32_t>(p.y) + 2 && !found; ++y) {
                for (int32_t x = static_cast<int32_t>(p.x) - 2; x <= static_cast<int32_t>(p.x) + 2 && !found; ++x) {
                    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                        continue;
                    }
                    const glm::vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                    found = glm::length(centre - p) <= kReach && SameColor(image.At(x, y), s.color);
                }
            }
            missing += found ? 0 : 1;
        }
        EXPECT_EQ(missing, 0) << "line " << i << " from (" << s.a.x << ", " << s.a.y << ") to (" << s.b.x << ", "
                              << s.b.y << ")";
    }
}

class HierarchyDrawTest : public FrameDeviceTest {
protected:
    void SetUp() override {
        FrameDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mCache = &GetOrCreateFrameCache(Context());
        mCache->CreateResources(Device(), Context());
        mTarget = MakeTarget(kDebugWidth, kDebugHeight, {0.0, 0.0, 0.0, 0.0});
        std::vector<glm::vec4> positions;
        std::vector<uint32_t> indices;
        for (const auto& triangle : kTriangles) {
            for (const glm::vec3& corner : triangle) {
                indices.push_back(static_cast<uint32_t>(positions.size()));
                positions.emplace_back(corner, 1.0f);
            }
        }
        // Indices in another order than the positions, as a mesh has them.
        std::reverse(positions.begin(), positions.end());
        for (uint32_t& index : indices) {
            index = static_cast<uint32_t>(positions.size()) - 1 - index;
        }
        mHierarchy = MakeHierarchy();
        mIndexes = vktest::MakeUploadOf(Device(), indices, {BufferUsage::Storage}, "ModelIndexes");
        mPositions = vktest::MakeUploadOf(Device(), positions, {BufferUsage::Storage}, "ModelPositions");
        mNodes = vktest::MakeUploadOf(Device(), mHierarchy.nodes, {BufferUsage::Storage}, "LBVHNodes");
    }

    void TearDown() override {
        mNodes.reset();
        mPositions.reset();
        mIndexes.reset();
        mTarget.reset();
        FrameDeviceTest::TearDown();
    }

    DrawLBVHConstants Constants(uint32_t depth) const {
        DrawLBVHConstants constants;
        constants.mWorldViewProj = WorldViewProj();
        constants.mTestPoint = glm::vec4(kTestPoint, kMarkerSize);
        constants.mTrianglesColor = kTrianglesColor;
        constants.mNodesColor = kNodesColor;
        constants.mTestPointColor = kTestPointColor;
        constants.mClosestPointColor = kClosestColor;
        constants.mTrianglesCount = static_cast<uint32_t>(kTriangles.size());
        constants.mLBVHDepth = depth;
        return constants;
    }

    void Prepare(DrawLBVHBase& draw, LoadAction load, const DrawLBVHConstants& constants) {
        mColor = {mTarget.get(), static_cast<int32_t>(load), static_cast<int32_t>(TextureState::RenderTarget)};
        draw.mColorAttachments = {mColor};
        draw.mDepthAttachment = nullptr;
        draw.mViewport = {0.0f, 0.0f, static_cast<float>(kDebugWidth), static_cast<float>(kDebugHeight), 0.0f, 1.0f};
        draw.mScissorRect = {0, 0, kDebugWidth, kDebugHeight};
        draw.SetConstants(constants);
        draw.SetIndexes(mIndexes.get(), 0);
        draw.SetPositions(mPositions.get(), 0);
        draw.SetNodes(mNodes.get(), 0);
    }

    Cache* mCache = nullptr;
    UniquePtr<Texture> mTarget;
    Attachment mColor;
    Hierarchy mHierarchy;
    UniquePtr<Buffer> mIndexes;
    UniquePtr<Buffer> mPositions;
    UniquePtr<Buffer> mNodes;
};

TEST_F(HierarchyDrawTest, BoxesOfTheChosenLevelAndThePointMarkersLandOnTheirProjectedEdges) {
    const ClosestPoint closest = BruteForceClosest(kTestPoint);
    const glm::vec3 marker(kMarkerSize);
    struct Case {
        uint32_t depth;
        std::vector<size_t> nodes;  // boxes of that level
    };
    const Case cases[] = {{0, {3}}, {1, {2, 4}}, {2, {0, 1}}, {3, {}}};
    for (const Case& test : cases) {
        SCOPED_TRACE("depth " + std::to_string(test.depth));
        DrawLBVH& draw = *mCache->mDrawLBVH;
        Submit([&](CommandList& list) {
            CommandListWrapper wrapper(list);
            Prepare(draw, LoadAction::Clear, Constants(test.depth));
            draw.DrawHierarchy(wrapper);
        });
        const Image image = ReadImage(*mTarget);
        SaveFrame(image, "draw-lbvh-depth-" + std::to_string(test.depth));
        std::vector<Segment> expected;
        AddBox({kTestPoint - marker, kTestPoint + marker}, kTestPointColor, expected);
        AddBox({closest.point - marker, closest.point + marker}, kClosestColor, expected);
        for (size_t node : test.nodes) {
            ASSERT_EQ(mHierarchy.depths[node], test.depth);
            AddBox(mHierarchy.boxes[node], kNodesColor, expected);
        }
        ExpectLines(image, expected);
    }
}

TEST_F(HierarchyDrawTest, TrianglesAreOutlinedWithTheClosestOnePickedOut) {
    const ClosestPoint closest = BruteForceClosest(kTestPoint);
    DrawLBVHTriangles& triangles = *mCache->mDrawLBVHTriangles;
    DrawLBVH& boxes = *mCache->mDrawLBVH;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        Prepare(triangles, LoadAction::Clear, Constants(1));
        triangles.DrawTriangles(wrapper);
    });
    const Image image = ReadImage(*mTarget);
    std::vector<Segment> expected;
    for (size_t t = 0; t < kTriangles.size(); ++t) {
        const glm::vec4 color = t == closest.triangle ? kClosestColor : kTrianglesColor;
        for (size_t corner = 0; corner < 3; ++corner) {
            expected.push_back(
                {PinholePixel(kTriangles[t][corner]), PinholePixel(kTriangles[t][(corner + 1) % 3]), color});
        }
    }
    ExpectLines(image, expected);

    // The whole debug view in one picture, for a person to look at.
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        Prepare(boxes, LoadAction::Load, Constants(1));
        boxes.DrawHierarchy(wrapper);
    });
    SaveFrame(ReadImage(*mTarget), "draw-lbvh-view");
}

// A mesh without triangles draws the test point alone: no closest point, no
// box.
TEST_F(HierarchyDrawTest, AMeshWithoutTrianglesShowsTheTestPointOnly) {
    DrawLBVHConstants constants = Constants(0);
    constants.mTrianglesCount = 0;
    DrawLBVH& draw = *mCache->mDrawLBVH;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        Prepare(draw, LoadAction::Clear, constants);
        draw.DrawHierarchy(wrapper);
    });
    std::vector<Segment> expected;
    AddBox({kTestPoint - glm::vec3(kMarkerSize), kTestPoint + glm::vec3(kMarkerSize)}, kTestPointColor, expected);
    ExpectLines(ReadImage(*mTarget), expected);
}

}  // namespace
}  // namespace frametest
