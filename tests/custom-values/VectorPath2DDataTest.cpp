/*
 * Exercises VectorPath2DData as a plain value: reading paths, vertices and sampled segment points,
 * comparing, blending two values, and the JSON form in both directions. MakePaths builds each
 * value by assigning through the mutable GetPaths() reference, and the path objects from GetPath
 * are checked apart from the value that made them. Interpolated unwraps the polymorphic result of
 * Interpolate so the blend can be compared with Equals. Points are compared with a fixed 1e-6
 * tolerance because segment sampling computes them in floating point.
 */
#include <PluginBase/Parameters/VectorPath2DData.h>

#include <stdexcept>
#include <typeinfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <PluginBase/Ramp.h>

namespace nq {
namespace {

using ::testing::HasSubstr;
using Type = VectorPath2DVertexType;

// Zero tangents; the sampling test below shows a Corner vertex ignores its tangents anyway.
VectorPath2DVertex Corner(float x, float y) {
    return {{x, y}, {0.0f, 0.0f}, {0.0f, 0.0f}, Type::Corner};
}

VectorPath2DVertex Bezier(float x, float y, glm::vec2 tanIn, glm::vec2 tanOut) {
    return {{x, y}, tanIn, tanOut, Type::Bezier};
}

// A Path is written as {open flag, vertices}; the flag comes first, as the tests' IsOpen checks
// bear out.
VectorPath2DData MakePaths(std::vector<VectorPath2DData::Path> paths) {
    VectorPath2DData value;
    value.GetPaths() = std::move(paths);
    return value;
}

// Interpolate hands back a base-type pointer; the reference dynamic_cast throws std::bad_cast if
// it points to anything else, and the result is copied out before the temporary goes.
VectorPath2DData Interpolated(const VectorPath2DData& a, const VectorPath2DData& b, double t) {
    return dynamic_cast<const VectorPath2DData&>(*a.Interpolate(b, t));
}

// Absolute 1e-6 on each axis; the label names the point in failure output.
void ExpectPointNear(const glm::vec2& actual, const glm::vec2& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
}

TEST(VectorPath2DDataTest, SegmentsOfOpenAndClosedPaths) {
    // Path 0 has open false and so is closed, path 1 is open, path 2 is a closed single vertex and
    // path 3 is open with no vertices.
    const VectorPath2DData value = MakePaths({{false, {Corner(0, 0), Corner(1, 0), Corner(1, 1)}},
                                              {true, {Corner(0, 0), Corner(1, 0), Corner(1, 1)}},
                                              {true, {Corner(2, 2)}},
                                              {false, {}}});
    ASSERT_EQ(value.GetNumPaths(), 4);
    const auto closed = value.GetPath(0);
    EXPECT_FALSE(closed->IsOpen());
    // Three vertices closed give three segments, the extra one wrapping from the last vertex back
    // to the first.
    EXPECT_EQ(closed->GetNumSegments(), 3);
    // Segment 2 closes the path: from vertex 2 back to vertex 0.
    const auto closing = closed->GetSegmentPoints(2, 2);
    ASSERT_EQ(closing.size(), 2u);
    ExpectPointNear(closing[0], {1, 1}, "closing start");
    ExpectPointNear(closing[1], {0, 0}, "closing end");
    // On a closed path vertex indices wrap, so index 3 is vertex 0.
    EXPECT_EQ(closed->GetVertex(3).pos, glm::vec2(0, 0));

    const auto open = value.GetPath(1);
    EXPECT_TRUE(open->IsOpen());
    // An open path of n vertices has n - 1 segments, here 2; vertex 3, segment 2 and vertex -1 all
    // lie outside it and throw.
    EXPECT_EQ(open->GetNumSegments(), 2);
    EXPECT_THROW((void)open->GetVertex(3), std::out_of_range);
    EXPECT_THROW((void)open->GetSegmentPoints(2, 2), std::out_of_range);
    EXPECT_THROW((void)open->GetVertex(-1), std::out_of_range);

    // One vertex gives no segment even when closed, and sampling segment 0 then returns no points
    // instead of throwing.
    EXPECT_EQ(value.GetPath(2)->GetNumSegments(), 0);
    EXPECT_TRUE(value.GetPath(2)->GetSegmentPoints(0, 4).empty());
    const auto empty = value.GetPath(3);
    EXPECT_EQ(empty->GetNumSegments(), 0);
    // An empty path throws for no index; it returns a default vertex at the origin with type
    // Corner.
    EXPECT_EQ(empty->GetVertex(5).pos, glm::vec2(0.0f));
    EXPECT_EQ(empty->GetVertex(5).type, Type::Corner);

    // The path index is checked at both ends: 4 equals the count, -1 is negative.
    EXPECT_THROW((void)value.GetPath(4), std::out_of_range);
    EXPECT_THROW((void)value.GetPath(-1), std::out_of_range);
}

TEST(VectorPath2DDataTest, PathsAreIndependentCopies) {
    VectorPath2DData value = MakePaths({{true, {Corner(0, 0), Corner(1, 0)}}});
    const auto path = value.GetPath(0);
    value.GetPaths().clear();
    // The path from GetPath still reads its vertices after the value's own paths are cleared, so
    // it does not lean on them.
    EXPECT_EQ(path->GetVertex(1).pos, glm::vec2(1, 0));
}

TEST(VectorPath2DDataTest, SegmentSampling) {
    const VectorPath2DData corners = MakePaths({{true, {Corner(0, 0), Corner(2, 4)}}});
    // Three samples include both ends, so the middle one sits at t = 0.5, halfway from (0,0) to
    // (2,4): (1,2).
    const auto line = corners.GetPath(0)->GetSegmentPoints(0, 3);
    ASSERT_EQ(line.size(), 3u);
    ExpectPointNear(line[0], {0, 0}, "start");
    ExpectPointNear(line[1], {1, 2}, "midpoint");
    ExpectPointNear(line[2], {2, 4}, "end");
    // A count of zero or below yields no points.
    EXPECT_TRUE(corners.GetPath(0)->GetSegmentPoints(0, 0).empty());
    EXPECT_TRUE(corners.GetPath(0)->GetSegmentPoints(0, -3).empty());

    // Count 1: the curve point at t = 0.5 = 0.125 P0 + 0.375 P1 + 0.375 P2 + 0.125 P3.
    const VectorPath2DData curve =
        MakePaths({{true, {Bezier(0, 0, {0, 0}, {0, 4}), Bezier(4, 0, {0, 4}, {0, 0})}}});
    // The control points are each vertex plus its tangent: P1 = (0,0) + (0,4) = (0,4) and P2 =
    // (4,0) + (0,4) = (4,4); with P3 = (4,0) the weights give (0,1.5) + (1.5,1.5) + (0.5,0) =
    // (2,3).
    const auto single = curve.GetPath(0)->GetSegmentPoints(0, 1);
    ASSERT_EQ(single.size(), 1u);
    ExpectPointNear(single[0], {2, 3}, "t 0.5");
    // Five samples fall at t = 0, 0.25, 0.5, 0.75 and 1, so index 2 repeats the single-sample
    // point and the ends are the vertices themselves.
    const auto five = curve.GetPath(0)->GetSegmentPoints(0, 5);
    ASSERT_EQ(five.size(), 5u);
    ExpectPointNear(five[0], {0, 0}, "first");
    ExpectPointNear(five[2], {2, 3}, "middle");
    ExpectPointNear(five[4], {4, 0}, "last");
    // Corner vertices ignore their tangents.
    const VectorPath2DData ignored =
        MakePaths({{true, {{{0, 0}, {0, 0}, {0, 4}, Type::Corner}, {{4, 0}, {0, 4}, {0, 0}, Type::Corner}}}});
    // Both vertices are Corner, so the segment is straight: halfway from (0,0) to (4,0) is (2,0),
    // not the curve's (2,3).
    ExpectPointNear(ignored.GetPath(0)->GetSegmentPoints(0, 1)[0], {2, 0}, "corner tangents");
}

TEST(VectorPath2DDataTest, Equality) {
    const VectorPath2DData a = MakePaths({{true, {Bezier(0, 0, {1, 1}, {2, 2}), Corner(5, 5)}}});
    VectorPath2DData b = a;
    EXPECT_TRUE(a.Equals(b));
    b.GetPaths()[0].vertices[0].pos.x = 0.000001f;
    // A shift of 1e-6 in a position still compares equal, so Equals works to a tolerance; a shift
    // of 1e-3 does not.
    EXPECT_TRUE(a.Equals(b));
    b.GetPaths()[0].vertices[0].pos.x = 0.001f;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.GetPaths()[0].vertices[1].tanOut.y = 0.001f;
    // Tangents, vertex types and the open flag all take part in the comparison.
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.GetPaths()[0].vertices[1].type = Type::Bezier;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.GetPaths()[0].open = false;
    EXPECT_FALSE(a.Equals(b));
    // A value with no paths differs from one with a path.
    EXPECT_FALSE(a.Equals(VectorPath2DData()));
    // A value of another parameter type makes Equals and Interpolate throw std::bad_cast instead
    // of returning false.
    EXPECT_THROW((void)a.Equals(Ramp(0, 1.0f, 1.0f)), std::bad_cast);
    EXPECT_THROW((void)a.Interpolate(Ramp(0, 1.0f, 1.0f), 0.5), std::bad_cast);
}

TEST(VectorPath2DDataTest, Interpolation) {
    const VectorPath2DData a = MakePaths({{true, {Corner(0, 0), Bezier(10, 0, {1, 0}, {0, 0})}}});
    const VectorPath2DData b = MakePaths({{true, {Bezier(10, 10, {0, 0}, {0, 2}), Corner(20, 0)}}});
    // Fields blend linearly, even on Corner vertices: position (0,0) to (10,10) gives (2.5,2.5),
    // tanOut (0,0) to (0,2) gives (0,0.5), and tanIn (1,0) to (0,0) gives (0.75,0).
    const VectorPath2DData mid = Interpolated(a, b, 0.25);
    ASSERT_EQ(mid.GetPaths().size(), 1u);
    const auto& v = mid.GetPaths()[0].vertices;
    ExpectPointNear(v[0].pos, {2.5f, 2.5f}, "pos");
    ExpectPointNear(v[0].tanOut, {0.0f, 0.5f}, "tanOut");
    ExpectPointNear(v[1].tanIn, {0.75f, 0.0f}, "tanIn");
    // Types do not blend: below t = 0.5 each vertex keeps a's type, so vertex 0 stays Corner and
    // vertex 1 stays Bezier.
    EXPECT_EQ(v[0].type, Type::Corner);
    EXPECT_EQ(v[1].type, Type::Bezier);
    const VectorPath2DData late = Interpolated(a, b, 0.5);
    // At t = 0.5 the types switch to b's.
    EXPECT_EQ(late.GetPaths()[0].vertices[0].type, Type::Bezier);
    // t beyond 1 blends with s = 1 and takes the other's types.
    EXPECT_TRUE(Interpolated(a, b, 1.5).Equals(b));
    // A t below 0 clamps to 0 and returns a unchanged.
    EXPECT_TRUE(Interpolated(a, b, -1.0).Equals(a));

    VectorPath2DData target;
    // AssignInterpolated takes t first and writes into an existing value, giving the same blend as
    // Interpolate.
    target.AssignInterpolated(0.25, a, b);
    EXPECT_TRUE(target.Equals(mid));
}

TEST(VectorPath2DDataTest, ShapesThatDoNotMatchGiveTheNearerValue) {
    const VectorPath2DData four = MakePaths({{true, {Corner(0, 0), Corner(1, 0), Corner(1, 1), Corner(0, 1)}}});
    const VectorPath2DData five =
        MakePaths({{true, {Corner(0, 0), Corner(2, 0), Corner(2, 2), Corner(0, 2), Corner(1, 3)}}});
    // Four vertices against five cannot blend, so the result is whole copy of the input t is
    // nearer to: four below 0.5, five above.
    EXPECT_TRUE(Interpolated(four, five, 0.3).Equals(four));
    EXPECT_TRUE(Interpolated(four, five, 0.7).Equals(five));
    VectorPath2DData closed = four;
    closed.GetPaths()[0].open = false;
    // Differing open flags also count as a mismatch, and at exactly 0.5 the second value is taken.
    EXPECT_TRUE(Interpolated(four, closed, 0.49).Equals(four));
    EXPECT_TRUE(Interpolated(four, closed, 0.5).Equals(closed));
    // A later mismatch drops the partial result.
    const VectorPath2DData twoA = MakePaths({{true, {Corner(0, 0)}}, {true, {Corner(0, 0)}}});
    const VectorPath2DData twoB = MakePaths({{true, {Corner(4, 4)}}, {true, {Corner(0, 0), Corner(1, 1)}}});
    // The first paths match and could blend, but the second paths differ in vertex count, so at
    // 0.25 the whole result is twoA.
    EXPECT_TRUE(Interpolated(twoA, twoB, 0.25).Equals(twoA));
    // A different number of paths is a mismatch too; at 0.75 the empty value is taken.
    EXPECT_TRUE(Interpolated(twoA, MakePaths({}), 0.75).Equals(VectorPath2DData()));
}

TEST(VectorPath2DDataTest, JSONForm) {
    const VectorPath2DData value = MakePaths({{false, {Bezier(0.5f, 1, {0, 0}, {0.25f, 0}), Corner(2, 3)}}});
    // Floats keep a decimal point (1.0), keys come in alphabetical order, and types are lowercase
    // strings.
    EXPECT_EQ(value.ToJSON(),
              R"({"paths":[{"open":false,"vertices":[{"pos":[0.5,1.0],"tanIn":[0.0,0.0],"tanOut":[0.25,0.0],)"
              R"("type":"bezier"},{"pos":[2.0,3.0],"tanIn":[0.0,0.0],"tanOut":[0.0,0.0],"type":"corner"}]}]})");
    EXPECT_EQ(VectorPath2DData().ToJSON(), R"({"paths":[]})");
    VectorPath2DData back;
    back.FromJSON(value.ToJSON());
    // The written text reads back to an equal value.
    EXPECT_TRUE(back.Equals(value));
    EXPECT_EQ(back.TypeName(), "VectorPath2D");
}

TEST(VectorPath2DDataTest, FromJSONDefaults) {
    VectorPath2DData value;
    // With no usable type, a vertex is Bezier only when it has a nonzero tangent (vertex 1); the
    // capitalised "Bezier" on vertex 2 does not give Bezier, and with no tangents that vertex
    // reads as Corner.
    value.FromJSON(R"({"paths":[{"vertices":[{"tanIn":[0,0]},{"tanOut":[0,0.1]},{"type":"Bezier"},)"
                   R"({"pos":[1,2],"type":"bezier"}]},{}]})");
    ASSERT_EQ(value.GetNumPaths(), 2);
    const auto& path = value.GetPaths()[0];
    // A path with no "open" key reads as open.
    EXPECT_TRUE(path.open);
    ASSERT_EQ(path.vertices.size(), 4u);
    EXPECT_EQ(path.vertices[0].type, Type::Corner);
    EXPECT_EQ(path.vertices[1].type, Type::Bezier);
    EXPECT_EQ(path.vertices[2].type, Type::Corner);
    EXPECT_EQ(path.vertices[3].type, Type::Bezier);
    EXPECT_EQ(path.vertices[3].pos, glm::vec2(1, 2));
    // A path object with no keys reads with no vertices.
    EXPECT_TRUE(value.GetPaths()[1].vertices.empty());
    value.FromJSON("{}");
    // Each FromJSON replaces the paths; a document with no "paths" key leaves none.
    EXPECT_EQ(value.GetNumPaths(), 0);
    value = MakePaths({{true, {Corner(0, 0)}}});
    // An empty string clears the paths without throwing.
    value.FromJSON("");
    EXPECT_EQ(value.GetNumPaths(), 0);
    value = MakePaths({{true, {Corner(0, 0)}}});
    // ReadJSON with text that does not parse also clears without throwing, unlike FromJSON with
    // the malformed input of the next test.
    value.ReadJSON(0, "garbage");
    EXPECT_EQ(value.GetNumPaths(), 0);
    value = MakePaths({{true, {Corner(0, 0)}}});
    // A null text also leaves no paths.
    value.ReadJSON(12, nullptr);
    EXPECT_EQ(value.GetNumPaths(), 0);
}

TEST(VectorPath2DDataTest, MalformedJSONLeavesNoPaths) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"paths\":[", "parse error"},
        {R"({"paths":[5]})", "cannot use value() with number"},
        {R"({"paths":[{"vertices":[true]}]})", "cannot use value() with boolean"},
        {R"({"paths":[{"open":1}]})", "type must be boolean, but is number"},
        {R"({"paths":{}})", "type must be array, but is object"},
        {R"({"paths":[{"vertices":[{"pos":[1]}]}]})", "array index 1 is out of range"},
        {R"({"paths":[{"vertices":[{"pos":7}]}]})", "type must be array, but is number"},
        {"[]", "cannot use value() with array"},
    };
    // Every case starts from a one-path value, so the final check shows that a failed read still
    // clears it; the error has to come out of FromJSON, carrying the listed part of the JSON
    // library's message.
    for (const auto& c : cases) {
        VectorPath2DData value = MakePaths({{true, {Corner(0, 0)}}});
        try {
            value.FromJSON(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.text;
        }
        // The old paths are gone even though FromJSON threw.
        EXPECT_EQ(value.GetNumPaths(), 0) << c.text;
    }
}

}  // namespace
}  // namespace nq
