// The contour mesh: caps that cover exactly the outlines' area, wound
// opposite ways at their two depths, walls that close the solid without a
// gap, and the counts that follow from the switches and the depth.

#include "ContourImages.h"

#include <ContourMesh.h>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>

namespace {

// Outlines given the way the tracer gives them: closed by a repeated first
// point, holes flagged and wound opposite to outer outlines.
SourceContours MakeContours(const std::vector<std::pair<std::vector<glm::vec2>, bool>>& outlines) {
    SourceContours c;
    for (const auto& [points, outer] : outlines) {
        ContourInfo info;
        info.firstPoint = static_cast<int32_t>(c.points.size());
        for (const glm::vec2& p : points) c.points.push_back(p);
        c.points.push_back(points.front());
        info.pointCount = static_cast<int32_t>(points.size() + 1);
        info.endPoint = info.firstPoint + info.pointCount;
        info.isOuter = outer ? 1 : 0;
        c.contours.push_back(info);
    }
    c.size = glm::vec2(20.0f, 10.0f);
    return c;
}

std::vector<glm::vec2> Rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Signed area of the triangle at index entry i, in x and y.
double TriangleArea(const Mesh& mesh, size_t i) {
    const glm::vec4& a = mesh.positions[mesh.indices[i]];
    const glm::vec4& b = mesh.positions[mesh.indices[i + 1]];
    const glm::vec4& c = mesh.positions[mesh.indices[i + 2]];
    return 0.5 * ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                  (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y));
}

// Every undirected edge (by exact corner positions) is used by exactly two
// triangles, once in each direction: the surface is closed and consistently
// wound.
void ExpectWatertight(const Mesh& mesh, const std::string& name) {
    using Corner = std::tuple<float, float, float>;
    std::map<std::pair<Corner, Corner>, int> directed;
    const auto corner = [&](uint32_t index) {
        const glm::vec4& p = mesh.positions[index];
        return Corner{p.x, p.y, p.z};
    };
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            ++directed[{corner(mesh.indices[i + k]), corner(mesh.indices[i + (k + 1) % 3])}];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) {
            ++open;
        }
    }
    EXPECT_EQ(open, 0) << name << ": edges without exactly one opposite partner";
}

TEST(ContourMeshTest, CountsDepthsAndWindingOfASquareWithAHole) {
    std::vector<glm::vec2> hole = Rect(3, 3, 7, 7);
    std::reverse(hole.begin(), hole.end());
    const SourceContours c = MakeContours({{Rect(0, 0, 10, 10), true}, {hole, false}});
    const Mesh mesh = BuildContourMesh(c, 0.0f, -5.0f, {true, true, true});
    // The cap of 8 points with one hole has 8 triangles; 8 outline edges
    // give 8 wall quads.
    const size_t capCorners = 8 * 3;
    const size_t wallCorners = 8 * 6;
    ASSERT_EQ(mesh.indices.size(), 2 * capCorners + wallCorners);
    EXPECT_EQ(mesh.positions.size(), 2 * capCorners + 8 * 4);
    EXPECT_EQ(mesh.texCoords.size(), mesh.indices.size());
    double areaA = 0.0, areaB = 0.0;
    for (size_t i = 0; i < capCorners; i += 3) {
        const double a = TriangleArea(mesh, i);
        EXPECT_GT(a, 0.0) << "the zA cap (in front) is wound one way";
        areaA += a;
        const double b = TriangleArea(mesh, capCorners + i);
        EXPECT_LT(b, 0.0) << "the zB cap is wound the other way";
        areaB += b;
    }
    EXPECT_DOUBLE_EQ(areaA, 100.0 - 16.0);
    EXPECT_DOUBLE_EQ(areaB, -(100.0 - 16.0));
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        const float z = mesh.positions[mesh.indices[i]].z;
        if (i < capCorners) EXPECT_EQ(z, 0.0f);
        else if (i < 2 * capCorners) EXPECT_EQ(z, -5.0f);
        else EXPECT_TRUE(z == 0.0f || z == -5.0f);
        EXPECT_EQ(mesh.positions[mesh.indices[i]].w, 1.0f);
    }
    ExpectWatertight(mesh, "square with a hole");
}

TEST(ContourMeshTest, TextureCoordinatesSpanTheImage) {
    SourceContours c = MakeContours({{Rect(100, 50, 120, 60), true}});
    c.origin = glm::vec2(100.0f, 50.0f);
    const Mesh mesh = BuildContourMesh(c, 0.0f, -1.0f, {true, true, true});
    ASSERT_FALSE(mesh.indices.empty());
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        const glm::vec4& p = mesh.positions[mesh.indices[i]];
        EXPECT_EQ(mesh.texCoords[i], glm::vec4((p.x - 100.0f) / 20.0f, (p.y - 50.0f) / 10.0f, 1.0f, 0.0f));
    }
    // A zero size divides by 1.
    c.size = glm::vec2(0.0f);
    const Mesh unit = BuildContourMesh(c, 0.0f, -1.0f, {true, false, false});
    ASSERT_FALSE(unit.indices.empty());
    EXPECT_EQ(unit.texCoords[0].x, unit.positions[unit.indices[0]].x - 100.0f);
}

// What is built for each switch and depth, in corners (index entries), for
// one square: 2 cap triangles, 4 wall quads.
TEST(ContourMeshTest, SwitchesAndDepthChooseThePieces) {
    const SourceContours c = MakeContours({{Rect(0, 0, 4, 4), true}});
    const struct {
        std::string name;
        float zB;
        ContourMeshParts parts;
        size_t corners;
        float firstZ;
        bool firstPositive;  // winding of the first triangle in x, y
    } cases[] = {
        {"all", -2.0f, {true, true, true}, 6 + 6 + 24, 0.0f, true},
        {"caps only", -2.0f, {true, true, false}, 12, 0.0f, true},
        {"back plane only", -2.0f, {true, false, false}, 6, 0.0f, true},
        {"front plane only", -2.0f, {false, true, false}, 6, -2.0f, false},
        {"walls only", -2.0f, {false, false, true}, 24, 0.0f, true},
        {"nothing", -2.0f, {false, false, false}, 0, 0.0f, true},
        {"depth 0: one cap, no walls", 0.0f, {true, true, true}, 6, 0.0f, true},
        {"depth 0, front plane only: at zA, wound as the front", 0.0f, {false, true, true}, 6, 0.0f, false},
        {"depth 0, walls only", 0.0f, {false, false, true}, 0, 0.0f, true},
        {"zB behind zA", 3.0f, {true, true, true}, 36, 0.0f, false},
    };
    for (const auto& k : cases) {
        const Mesh mesh = BuildContourMesh(c, 0.0f, k.zB, k.parts);
        ASSERT_EQ(mesh.indices.size(), k.corners) << k.name;
        EXPECT_EQ(mesh.texCoords.size(), k.corners) << k.name;
        if (k.corners == 0) {
            EXPECT_TRUE(mesh.positions.empty()) << k.name;
            continue;
        }
        EXPECT_EQ(mesh.positions[mesh.indices[0]].z, k.firstZ) << k.name;
        if (k.parts.capA || k.parts.capB) {
            EXPECT_EQ(TriangleArea(mesh, 0) > 0.0, k.firstPositive) << k.name;
        }
    }
    ExpectWatertight(BuildContourMesh(c, 0.0f, 3.0f, {true, true, true}), "zB behind zA");
}

TEST(ContourMeshTest, BadOutlinesAreSkippedWithoutThrowing) {
    SourceContours c = MakeContours({{Rect(0, 0, 4, 4), true}});
    // Records out of range, empty or reversed, and an outline that collapses
    // to two points after merging repeats.
    c.contours.push_back({{}, {}, 3, 2, -1, 1});
    c.contours.push_back({{}, {}, 0, 1000, 1000, 1});
    c.contours.push_back({{}, {}, -4, 2, 6, 1});
    const int32_t first = static_cast<int32_t>(c.points.size());
    for (const glm::vec2 p : {glm::vec2(50, 50), glm::vec2(50.00001f, 50), glm::vec2(60, 50), glm::vec2(50, 50)}) {
        c.points.push_back(p);
    }
    c.contours.push_back({{}, {}, first, first + 4, 4, 1});
    const Mesh mesh = BuildContourMesh(c, 0.0f, -1.0f, {true, true, true});
    EXPECT_EQ(mesh.indices.size(), 6u + 6u + 24u);
    ExpectWatertight(mesh, "square among bad records");

    EXPECT_TRUE(BuildContourMesh(SourceContours{}, 0.0f, -1.0f, {true, true, true}).indices.empty());
}

TEST(ContourMeshTest, ASelfIntersectingOutlineStillGetsWalls) {
    const SourceContours c = MakeContours({{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true}});
    const Mesh mesh = BuildContourMesh(c, 0.0f, -1.0f, {true, true, true});
    EXPECT_EQ(mesh.indices.size(), 4u * 6u);
    for (uint32_t index : mesh.indices) {
        const float z = mesh.positions[index].z;
        EXPECT_TRUE(z == 0.0f || z == -1.0f);
    }
    const float nan = std::nanf("");
    const SourceContours broken = MakeContours({{{{0, 0}, {nan, 0}, {4, 4}}, true}});
    EXPECT_NO_THROW(BuildContourMesh(broken, 0.0f, -1.0f, {true, true, true}));
    const Mesh huge = BuildContourMesh(MakeContours({{Rect(0, 0, 3e30f, 3e30f), true}}), 0.0f, -1.0f, {true, true, true});
    EXPECT_EQ(huge.indices.size(), 24u) << "an outline past the triangulation's grid keeps its walls";
}

// Traced outlines end to end: the ring's mesh is closed, and its front cap
// covers the outlines' area (outer minus hole, by the shoelace formula).
TEST(ContourMeshTest, ATracedRingMakesAClosedSolid) {
    const auto ring = [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
        return r < 24.0 && r >= 12.0 ? 1.0f : 0.0f;
    };
    const TestImage image = MakeImage(64, 64, nq::PixelChannels::RGBA, nq::ChannelFormat::U8, ring,
                                      [](int, int) { return 0.0f; });
    const SourceContours c = ExtractContoursByAlpha(image.info, 0.5f);
    ASSERT_EQ(c.contours.size(), 2u);
    double outlineArea = 0.0;
    size_t edges = 0;
    for (const ContourInfo& info : c.contours) {
        for (int32_t k = info.firstPoint; k + 1 < info.endPoint; ++k) {
            outlineArea += 0.5 * (static_cast<double>(c.points[k].x) * c.points[k + 1].y -
                                  static_cast<double>(c.points[k + 1].x) * c.points[k].y);
            ++edges;
        }
    }
    const Mesh mesh = BuildContourMesh(c, 0.0f, -10.0f, {true, true, true});
    const size_t wallCorners = 6 * edges;
    ASSERT_GT(mesh.indices.size(), wallCorners);
    const size_t capCorners = (mesh.indices.size() - wallCorners) / 2;
    double capArea = 0.0;
    for (size_t i = 0; i < capCorners; i += 3) {
        capArea += TriangleArea(mesh, i);
    }
    EXPECT_NEAR(capArea, outlineArea, 1e-3);
    ExpectWatertight(mesh, "traced ring");
}

// Signed volume enclosed by a closed mesh (divergence theorem), about the
// mesh's first corner so that a far offset does not cost precision.
double EnclosedVolume(const Mesh& mesh) {
    const glm::dvec3 o(mesh.positions[mesh.indices[0]]);
    double volume = 0.0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const glm::dvec3 a = glm::dvec3(mesh.positions[mesh.indices[i]]) - o;
        const glm::dvec3 b = glm::dvec3(mesh.positions[mesh.indices[i + 1]]) - o;
        const glm::dvec3 c = glm::dvec3(mesh.positions[mesh.indices[i + 2]]) - o;
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

// A triangle of float points near (at, at) whose corners, rounded onto the
// triangulation's grid of 4 decimal places, turn the other way round than
// the floats do (counter-clockwise in floats when `counterClockwise`).
// Corners are `at` plus multiples of a power-of-two step no finer than the
// floats there, so their orientation is exact in those multiples.
std::vector<glm::vec2> TurningSliver(int at, bool counterClockwise) {
    const double ulp = std::ldexp(1.0, std::ilogb(std::max(1.0, std::fabs(static_cast<double>(at)))) - 23);
    const double step = std::max(ulp, 0x1p-13);
    std::mt19937 random(5);
    std::uniform_int_distribution<int64_t> pick(0, 40);
    const auto cross = [](const std::array<int64_t, 6>& p) {
        return (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]);
    };
    const int64_t sign = counterClockwise ? 1 : -1;
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        std::array<int64_t, 6> k;
        std::array<int64_t, 6> grid;
        for (size_t i = 0; i < 6; ++i) {
            k[i] = pick(random);
            grid[i] = std::llround(static_cast<double>(static_cast<float>(at + k[i] * step)) * 1e4);
        }
        if (sign * cross(k) > 0 && sign * cross(grid) < 0) {
            std::vector<glm::vec2> sliver;
            for (size_t i = 0; i < 6; i += 2) {
                sliver.emplace_back(static_cast<float>(at + k[i] * step), static_cast<float>(at + k[i + 1] * step));
            }
            return sliver;
        }
    }
    return {};
}

void AddOutline(SourceContours& c, const std::vector<glm::vec2>& points) {
    ContourInfo info;
    info.firstPoint = static_cast<int32_t>(c.points.size());
    c.points.insert(c.points.end(), points.begin(), points.end());
    c.points.push_back(points.front());
    info.pointCount = static_cast<int32_t>(points.size() + 1);
    info.endPoint = info.firstPoint + info.pointCount;
    info.isOuter = 1;
    c.contours.push_back(info);
}

// The layer placed anywhere: traced outlines of text-like shapes (rings,
// bars, arches) and a sliver that turns over on the triangulation's grid
// make a closed, consistently wound solid whose cap covers the outlines'
// area and whose volume is that area times the depth, at every offset.
TEST(ContourMeshTest, TheSolidIsClosedAtAnyLayerOffset) {
    const auto glyphs = [](int x, int y) {
        const int cell = (x / 16) + 7 * (y / 24);
        const double u = x % 16 - 7.5, v = y % 24 - 13.5;
        const double r = std::hypot(u, v);
        const bool ring = r >= 3.5 && r <= 6.0;
        switch (cell % 4) {
            case 0: return ring ? 1.0f : 0.0f;
            case 1: return std::fabs(u) <= 1.5 && v >= -11.0 && v <= 6.0 ? 1.0f : 0.0f;
            case 2: return (ring && v <= 0.0) || (std::fabs(std::fabs(u) - 4.75) <= 1.25 && v > 0.0 && v <= 6.0) ? 1.0f : 0.0f;
            default: return ring && !(u > 2.0 && std::fabs(v) < 2.5) ? 1.0f : 0.0f;
        }
    };
    constexpr float kDepth = 7.0f;
    for (const int offset : {0, 100, -2048, 4096, 16384}) {
        TestImage image = MakeImage(112, 96, nq::PixelChannels::RGBA, nq::ChannelFormat::U8, glyphs,
                                    [](int, int) { return 0.0f; });
        image.info.mOffsetX = offset + 1;
        image.info.mOffsetY = offset + 1;
        SourceContours c = ExtractContoursByAlpha(image.info, 0.5f);
        ASSERT_GT(c.contours.size(), 20u);
        // Beside the traced outlines, wound counter-clockwise in floats as
        // the tracer winds outer outlines: a sliver outline that turns over
        // on the grid, and an outline whose first three points make such a
        // sliver, cut off as one triangle with its fourth point far away.
        const std::vector<glm::vec2> sliver = TurningSliver(offset, true);
        ASSERT_EQ(sliver.size(), 3u) << "no turning sliver near " << offset;
        AddOutline(c, sliver);
        std::vector<glm::vec2> ear = TurningSliver(offset - 4, false);
        ASSERT_EQ(ear.size(), 3u) << "no turning sliver near " << offset - 4;
        const glm::vec2 along = ear[2] - ear[0];
        ear.push_back(0.5f * (ear[0] + ear[2]) + 0.5f * glm::vec2(-along.y, along.x) / glm::length(along));
        AddOutline(c, ear);
        double outlineArea = 0.0;
        size_t edges = 0;
        for (const ContourInfo& info : c.contours) {
            const glm::dvec2 o(c.points[info.firstPoint]);
            for (int32_t k = info.firstPoint; k + 1 < info.endPoint; ++k) {
                const glm::dvec2 a = glm::dvec2(c.points[k]) - o, b = glm::dvec2(c.points[k + 1]) - o;
                outlineArea += 0.5 * (a.x * b.y - b.x * a.y);
                edges += c.points[k] != c.points[k + 1] ? 1 : 0;
            }
        }
        const std::string name = "offset " + std::to_string(offset);
        const Mesh mesh = BuildContourMesh(c, 0.0f, -kDepth, {true, true, true});
        const size_t wallCorners = 6 * edges;
        ASSERT_GT(mesh.indices.size(), wallCorners) << name;
        const size_t capCorners = (mesh.indices.size() - wallCorners) / 2;
        const glm::dvec2 o(mesh.positions[mesh.indices[0]]);
        double capArea = 0.0;
        for (size_t i = 0; i < capCorners; i += 3) {
            const glm::dvec2 a = glm::dvec2(mesh.positions[mesh.indices[i]]) - o;
            const glm::dvec2 b = glm::dvec2(mesh.positions[mesh.indices[i + 1]]) - o;
            const glm::dvec2 d = glm::dvec2(mesh.positions[mesh.indices[i + 2]]) - o;
            capArea += 0.5 * ((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y));
        }
        EXPECT_NEAR(capArea, outlineArea, 1e-6 * outlineArea) << name;
        EXPECT_NEAR(EnclosedVolume(mesh), outlineArea * kDepth, 1e-6 * outlineArea * kDepth) << name;
        ExpectWatertight(mesh, name);
    }
}

// Garbage records and points (NaN, infinities, huge values, crossing
// outlines) give a mesh whose indices all name a vertex, or no mesh.
TEST(ContourMeshTest, GarbageContoursGiveAConsistentMesh) {
    std::mt19937 random(31);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_int_distribution<int> pick(0, 19);
    const float specials[] = {std::nanf(""), INFINITY, -INFINITY, 3e38f, -1e20f};
    for (int round = 0; round < 200; ++round) {
        SourceContours c;
        const int points = 3 + pick(random) * 3;
        for (int i = 0; i < points; ++i) {
            glm::vec2 p(coordinate(random), coordinate(random));
            if (round % 4 == 3 && pick(random) == 0) p.x = specials[pick(random) % 5];
            c.points.push_back(p);
        }
        for (int k = 0; k < 1 + pick(random) % 4; ++k) {
            const int first = pick(random) - 2;
            const int end = first + pick(random);
            c.contours.push_back({{}, {}, first, end, end - first, pick(random) % 2});
        }
        c.size = glm::vec2(coordinate(random), 100.0f);
        const Mesh mesh = BuildContourMesh(c, 0.0f, round % 5 == 0 ? std::nanf("") : -3.0f, {true, true, true});
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        EXPECT_EQ(mesh.texCoords.size(), mesh.indices.size());
        for (const uint32_t index : mesh.indices) {
            ASSERT_LT(index, mesh.positions.size()) << "round " << round;
        }
    }
}

}  // namespace
