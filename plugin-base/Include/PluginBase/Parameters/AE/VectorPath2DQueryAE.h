#pragma once

// The masks of the effect's layer as read-only vector paths, at one time.
// Host coordinates are downsampled; the paths give full-resolution pixels,
// with the downsample factors of the host call the path was made in. The
// host's tangents are relative to their vertex, as every VectorPath2D keeps
// them; they are scaled like positions.
//
// A query and its paths live within one host call and must not outlive the
// nq::AEGP::Suites they were made from (the getter's); each host path stays
// checked out until its VectorPath2D is destroyed.

#include <PluginBase/AE/AEGPMaskPaths.h>
#include <PluginBase/Parameters/ParameterTime.h>
#include <PluginBase/Parameters/VectorPath2D.h>

namespace nq {

class VectorPath2DQueryAE final : public VectorPath2DQuery {
public:
    VectorPath2DQueryAE(AEGP::Suites& suites, const Time& time);

    int GetNumPaths() const override;
    // Checks the mask out at the query's time.
    PathPtr GetPath(int index) const override;

private:
    [[maybe_unused]] AEGP::Suites& mSuites;
    AEGP::PathQuery mQuery;
    Time mTime;
};

class VectorPath2DAE final : public VectorPath2D {
public:
    // Takes the checked-out path; the scale is the current call's downsampling.
    explicit VectorPath2DAE(AEGP::Path path);

    bool IsOpen() const override;
    int GetNumSegments() const override;
    VectorPath2DVertex GetVertex(int index) const override;
    // Points evenly spaced along the segment's arc length.
    std::vector<glm::vec2> GetSegmentPoints(int segment, int count) const override;

private:
    AEGP::Path mPath;
    glm::vec2 mScale;  // downsample numerator / denominator per axis
};

}  // namespace nq
