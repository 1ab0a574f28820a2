/*
 * Presents the host's mask paths at one fixed time as VectorPath2D objects. The query wraps the
 * effect's path query and remembers the time. GetPath fetches each path at that time and wraps it
 * in a VectorPath2DAE. Every position, tangent and sampled point is divided by the host's per-axis
 * downsample factor. For example, with a horizontal factor of 1/2 an x of 50 becomes 100.
 */
#include <PluginBase/Parameters/AE/VectorPath2DQueryAE.h>

#include <glm/geometric.hpp>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

namespace nq {

namespace {

constexpr float kTangentTolerance = 1e-5f;

// A zero numerator or denominator is rejected before the division. For example, num=1 and den=2
// gives 0.5.
float DownsampleFactor(const PF_RationalScale& scale, const char* axis) {
    if (scale.num == 0 || scale.den == 0) {
        NQ_THROW("The host's {} downsampling {}/{} is not a valid factor", axis, scale.num, scale.den);
    }
    return static_cast<float>(scale.num) / static_cast<float>(scale.den);
}

}  // namespace

VectorPath2DQueryAE::VectorPath2DQueryAE(AEGP::Suites& suites, const Time& time)
    : mSuites(suites), mQuery(suites.GetEffect().GetPathQuery()), mTime(time) {}

int VectorPath2DQueryAE::GetNumPaths() const {
    return static_cast<int>(mQuery.GetNumPaths());
}

VectorPath2DQuery::PathPtr VectorPath2DQueryAE::GetPath(int index) const {
    AEGP::Path path = mQuery.GetPath(index, mTime.mTime, mTime.mTimeStep, mTime.mTimeScale);
    // The custom deleter makes PathPtr free the object with delete when the last owner releases
    // it.
    return PathPtr(new VectorPath2DAE(std::move(path)), [](VectorPath2D* p) { delete p; });
}

VectorPath2DAE::VectorPath2DAE(AEGP::Path path)
    : mPath(std::move(path)),
      mScale(DownsampleFactor(InData()->downsample_x, "horizontal"),
             DownsampleFactor(InData()->downsample_y, "vertical")) {}

bool VectorPath2DAE::IsOpen() const {
    return mPath.IsOpen();
}

int VectorPath2DAE::GetNumSegments() const {
    return static_cast<int>(mPath.GetNumSegments());
}

VectorPath2DVertex VectorPath2DAE::GetVertex(int index) const {
    const PF_PathVertex v = mPath.GetVertexInfo(index);
    // The host's tangents are relative to the vertex, as a vertex keeps
    // them, so a corner has zero tangents.
    const auto point = [this](double x, double y) {
        return glm::vec2(static_cast<float>(x), static_cast<float>(y)) / mScale;
    };
    VectorPath2DVertex vertex;
    vertex.pos = point(v.x, v.y);
    vertex.tanIn = point(v.tan_in_x, v.tan_in_y);
    vertex.tanOut = point(v.tan_out_x, v.tan_out_y);
    // A vertex counts as Bezier when either tangent, after scaling, is longer than
    // kTangentTolerance. Otherwise it is a Corner.
    const bool bezier =
        glm::length(vertex.tanIn) > kTangentTolerance || glm::length(vertex.tanOut) > kTangentTolerance;
    vertex.type = bezier ? VectorPath2DVertexType::Bezier : VectorPath2DVertexType::Corner;
    return vertex;
}

std::vector<glm::vec2> VectorPath2DAE::GetSegmentPoints(int segment, int count) const {
    // A count of zero or less returns an empty list before any host call.
    if (count <= 0) {
        return {};
    }
    AEGP::PathSegment prepared = mPath.GetSegment(segment, count);
    const double length = prepared.GetLength();
    const auto at = [&](double distance) {
        const AEGP::PathPoint p = prepared.EvalAtLength(distance);
        return glm::vec2(static_cast<float>(p.x), static_cast<float>(p.y)) / mScale;
    };
    if (count == 1) {
        // With a single sample, the point is taken at half the segment's length.
        return {at(length * 0.5)};
    }
    std::vector<glm::vec2> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The samples are spaced evenly and include both ends. For example, count=3 on a segment
        // of length 10 gives distances 0, 5 and 10.
        points.push_back(at(static_cast<double>(i) * length / static_cast<double>(count - 1)));
    }
    return points;
}

}  // namespace nq
