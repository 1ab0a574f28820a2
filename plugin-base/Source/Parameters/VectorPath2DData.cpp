/*
 * Stores a list of 2D paths, each an open flag and a list of vertices with a position, two
 * tangents and a corner or Bezier type. It round-trips them through JSON of the form {"paths":
 * [{"open": ..., "vertices": [{"pos": [x, y], "tanIn": ..., "tanOut": ..., "type": ...}]}]},
 * compares and blends them vertex by vertex, and hands single paths out as VectorPath2D objects
 * that sample each segment as a cubic Bezier curve.
 */
#include <PluginBase/Parameters/VectorPath2DData.h>

#include <algorithm>
#include <stdexcept>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "CustomValueJSON.h"

namespace nq {

namespace {

// Distance under which vertices count as equal and a tangent counts as zero.
constexpr float kTolerance = 1e-5f;

// The path handed out by VectorPath2DData::GetPath: an independent copy.
class VectorPath2DDataPath final : public VectorPath2D {
public:
    explicit VectorPath2DDataPath(VectorPath2DData::Path path) : mPath(std::move(path)) {}

    bool IsOpen() const override { return mPath.open; }

    // n vertices give n - 1 segments when open and n when closed, the last running from vertex n -
    // 1 back to vertex 0; fewer than two give none.
    int GetNumSegments() const override {
        const auto count = static_cast<int>(mPath.vertices.size());
        if (count <= 1) {
            return 0;
        }
        return mPath.open ? count - 1 : count;
    }

    // An empty path yields a default vertex for any index; other out-of-range indices throw
    // std::out_of_range.
    VectorPath2DVertex GetVertex(int index) const override {
        const auto& vertices = mPath.vertices;
        if (vertices.empty()) {
            return {};
        }
        // The closing segment of a closed path ends at vertex 0.
        if (!mPath.open && index == static_cast<int>(vertices.size())) {
            return vertices.front();
        }
        if (index < 0) {
            throw std::out_of_range("vertex index " + std::to_string(index) + " is out of range");
        }
        return vertices.at(static_cast<size_t>(index));
    }

    // A Corner end uses its own position as its control point, so a segment between two corners is
    // a straight line.
    std::vector<glm::vec2> GetSegmentPoints(int segment, int count) const override {
        if (count <= 0 || GetNumSegments() == 0) {
            return {};
        }
        const VectorPath2DVertex a = GetVertex(segment);
        const VectorPath2DVertex b = GetVertex(segment + 1);
        const glm::vec2 p0 = a.pos;
        const glm::vec2 p1 = a.type == VectorPath2DVertexType::Bezier ? a.pos + a.tanOut : a.pos;
        const glm::vec2 p2 = b.type == VectorPath2DVertexType::Bezier ? b.pos + b.tanIn : b.pos;
        const glm::vec2 p3 = b.pos;
        // The single point is the curve at t = 0.5: with r = t = 0.5, r³ = 0.125 and 3r²t = 0.375;
        // it is handled apart because count - 1 below would be zero.
        if (count == 1) {
            return {0.125f * p0 + 0.375f * p1 + 0.375f * p2 + 0.125f * p3};
        }
        std::vector<glm::vec2> points;
        points.reserve(static_cast<size_t>(count));
        // Points include both ends: count 3 gives t = 0, 0.5 and 1.
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(count - 1);
            const float r = 1.0f - t;
            points.push_back(r * r * r * p0 + 3.0f * r * r * t * p1 + 3.0f * r * t * t * p2 + t * t * t * p3);
        }
        return points;
    }

private:
    VectorPath2DData::Path mPath;
};

bool VerticesEqual(const VectorPath2DVertex& a, const VectorPath2DVertex& b) {
    return glm::length(a.pos - b.pos) <= kTolerance && glm::length(a.tanIn - b.tanIn) <= kTolerance &&
           glm::length(a.tanOut - b.tanOut) <= kTolerance && a.type == b.type;
}

// A missing key reads as (0, 0); elements after the first two are ignored, and at() throws when
// fewer are given.
glm::vec2 ReadPoint(const nlohmann::json& vertex, const char* name) {
    if (!vertex.contains(name)) {
        return glm::vec2(0.0f);
    }
    const nlohmann::json& point = vertex[name];
    customjson::ReadArray(point);
    return {customjson::ReadFloat(point.at(0), fmt::format("path point {} x", name)),
            customjson::ReadFloat(point.at(1), fmt::format("path point {} y", name))};
}

VectorPath2DVertex ReadVertex(const nlohmann::json& element) {
    if (!element.is_object()) {
        // Raises the library's type error for a vertex that is no object.
        (void)element.value("pos", nlohmann::json());
    }
    VectorPath2DVertex vertex;
    vertex.pos = ReadPoint(element, "pos");
    vertex.tanIn = ReadPoint(element, "tanIn");
    vertex.tanOut = ReadPoint(element, "tanOut");
    bool bezier = false;
    // A present type means Bezier only for the exact string "bezier"; without one, a tangent
    // longer than kTolerance makes the vertex Bezier.
    if (element.contains("type")) {
        bezier = element["type"] == "bezier";
    } else {
        bezier = glm::length(vertex.tanIn) > kTolerance || glm::length(vertex.tanOut) > kTolerance;
    }
    vertex.type = bezier ? VectorPath2DVertexType::Bezier : VectorPath2DVertexType::Corner;
    return vertex;
}

VectorPath2DData::Path ReadPath(const nlohmann::json& element) {
    VectorPath2DData::Path path;
    // A path without "open" is open, and one without "vertices" has none.
    path.open = element.value("open", true);
    const nlohmann::json vertices = element.value("vertices", nlohmann::json::array());
    for (const auto& vertex : customjson::ReadArray(vertices)) {
        path.vertices.push_back(ReadVertex(vertex));
    }
    return path;
}

nlohmann::json PointToJSON(const glm::vec2& point) {
    return nlohmann::json::array({static_cast<double>(point.x), static_cast<double>(point.y)});
}

}  // namespace

std::string VectorPath2DData::TypeName() const {
    return "VectorPath2D";
}

CustomBase::Ptr VectorPath2DData::Clone() const {
    return MakePtr<VectorPath2DData>(*this);
}

CustomBase::Ptr VectorPath2DData::Interpolate(const CustomBase& other, double t) const {
    // A reference dynamic_cast throws std::bad_cast when the other value is not a
    // VectorPath2DData.
    const auto& b = dynamic_cast<const VectorPath2DData&>(other);
    // Whenever the path counts, or any pair's openness or vertex count, differ, the result is a
    // copy of the input that t is nearer to, switching at 0.5.
    const VectorPath2DData& nearer = t < 0.5 ? *this : b;
    if (mPaths.size() != b.mPaths.size()) {
        return MakePtr<VectorPath2DData>(nearer);
    }
    // The blend weight is t clamped to [0, 1], so t = 1.5 gives b's shape; vertex types switch
    // from this value's to b's at t = 0.5.
    const float s = t > 0.0 ? (t >= 1.0 ? 1.0f : static_cast<float>(t)) : 0.0f;
    auto result = MakePtr<VectorPath2DData>();
    auto& paths = static_cast<VectorPath2DData&>(*result).mPaths;
    for (size_t p = 0; p < mPaths.size(); ++p) {
        const Path& pa = mPaths[p];
        const Path& pb = b.mPaths[p];
        if (pa.open != pb.open || pa.vertices.size() != pb.vertices.size()) {
            return MakePtr<VectorPath2DData>(nearer);
        }
        Path path{pa.open, {}};
        path.vertices.reserve(pa.vertices.size());
        for (size_t v = 0; v < pa.vertices.size(); ++v) {
            const VectorPath2DVertex& va = pa.vertices[v];
            const VectorPath2DVertex& vb = pb.vertices[v];
            path.vertices.push_back({(1.0f - s) * va.pos + s * vb.pos, (1.0f - s) * va.tanIn + s * vb.tanIn,
                                     (1.0f - s) * va.tanOut + s * vb.tanOut, t < 0.5 ? va.type : vb.type});
        }
        paths.push_back(std::move(path));
    }
    return result;
}

// Paths must match in order, openness and vertex count, and vertices pairwise within kTolerance.
bool VectorPath2DData::Equals(const CustomBase& other) const {
    const auto& b = dynamic_cast<const VectorPath2DData&>(other);
    if (mPaths.size() != b.mPaths.size()) {
        return false;
    }
    for (size_t p = 0; p < mPaths.size(); ++p) {
        const Path& pa = mPaths[p];
        const Path& pb = b.mPaths[p];
        if (pa.open != pb.open || pa.vertices.size() != pb.vertices.size()) {
            return false;
        }
        for (size_t v = 0; v < pa.vertices.size(); ++v) {
            if (!VerticesEqual(pa.vertices[v], pb.vertices[v])) {
                return false;
            }
        }
    }
    return true;
}

// Every vertex is written with all four keys, type included, so reading it back never infers the
// type from the tangents.
std::string VectorPath2DData::ToJSON() const {
    nlohmann::json paths = nlohmann::json::array();
    for (const Path& path : mPaths) {
        nlohmann::json vertices = nlohmann::json::array();
        for (const VectorPath2DVertex& vertex : path.vertices) {
            nlohmann::json value = nlohmann::json::object();
            value["pos"] = PointToJSON(vertex.pos);
            value["tanIn"] = PointToJSON(vertex.tanIn);
            value["tanOut"] = PointToJSON(vertex.tanOut);
            value["type"] = vertex.type == VectorPath2DVertexType::Bezier ? "bezier" : "corner";
            vertices.push_back(std::move(value));
        }
        nlohmann::json value = nlohmann::json::object();
        value["open"] = path.open;
        value["vertices"] = std::move(vertices);
        paths.push_back(std::move(value));
    }
    nlohmann::json document = nlohmann::json::object();
    document["paths"] = std::move(paths);
    return document.dump();
}

// Empty text, or a document without "paths", leaves no paths.
void VectorPath2DData::FromJSON(std::string_view text) {
    mPaths.clear();
    if (text.empty()) {
        return;
    }
    const nlohmann::json document = customjson::Parse(text);
    const nlohmann::json paths = document.value("paths", nlohmann::json::array());
    std::vector<Path> result;
    for (const auto& path : customjson::ReadArray(paths)) {
        result.push_back(ReadPath(path));
    }
    mPaths = std::move(result);
}

int VectorPath2DData::GetNumPaths() const {
    return static_cast<int>(mPaths.size());
}

// The returned path owns a copy of the stored one, so later changes to this value do not reach it;
// an index past the end throws from at().
VectorPath2DQuery::PathPtr VectorPath2DData::GetPath(int index) const {
    if (index < 0) {
        throw std::out_of_range("path index " + std::to_string(index) + " is out of range");
    }
    return PathPtr(new VectorPath2DDataPath(mPaths.at(static_cast<size_t>(index))),
                   [](VectorPath2D* path) { delete path; });
}

// Takes over the paths of a blended toward b, with the same nearer-input fallback as Interpolate.
void VectorPath2DData::AssignInterpolated(double t, const VectorPath2DData& a, const VectorPath2DData& b) {
    auto result = a.Interpolate(b, t);
    mPaths = std::move(static_cast<VectorPath2DData&>(*result).mPaths);
}

size_t VectorPath2DData::WriteJSON(char* buffer) const {
    return ToJSONText(buffer);
}

// A null pointer or zero length reads as empty text, which clears the paths.
void VectorPath2DData::ReadJSON(size_t length, const char* bytes) {
    FromJSON(bytes && length > 0 ? std::string_view(bytes, length) : std::string_view());
}

}  // namespace nq
