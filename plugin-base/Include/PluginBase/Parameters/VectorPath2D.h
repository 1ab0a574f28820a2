#pragma once

// Read-only view of 2-D vector paths: open or closed lists of vertices with
// Bezier tangents. Two sources implement it: a path value stored in the
// project (nq::VectorPath2DData) and the masks of the effect's layer in the
// host. Readers count paths, ask a path whether it is open, count its
// segments, read vertices and sample points along a segment.

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

namespace nq {

enum class VectorPath2DVertexType : int {
    Corner = 0,  // tangents are ignored when a segment is drawn
    Bezier = 1,
};

struct VectorPath2DVertex {
    glm::vec2 pos{0.0f};
    glm::vec2 tanIn{0.0f};   // relative to pos
    glm::vec2 tanOut{0.0f};  // relative to pos
    VectorPath2DVertexType type = VectorPath2DVertexType::Corner;
};

class VectorPath2D {
public:
    virtual ~VectorPath2D() = default;
    virtual bool IsOpen() const = 0;
    virtual int GetNumSegments() const = 0;
    virtual VectorPath2DVertex GetVertex(int index) const = 0;
    // count points along one segment; empty for count <= 0.
    virtual std::vector<glm::vec2> GetSegmentPoints(int segment, int count) const = 0;
};

class VectorPath2DQuery {
public:
    using PathPtr = std::unique_ptr<VectorPath2D, std::function<void(VectorPath2D*)>>;

    virtual ~VectorPath2DQuery() = default;
    virtual int GetNumPaths() const = 0;
    virtual PathPtr GetPath(int index) const = 0;
};

}  // namespace nq
