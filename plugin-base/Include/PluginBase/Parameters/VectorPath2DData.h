#pragma once

// A list of 2-D vector paths kept as a parameter value (Custom type
// "VectorPath2D"). The host stores it as its JSON text:
//   {"paths": [{"open": bool, "vertices": [{"pos": [x, y], "tanIn": [x, y],
//               "tanOut": [x, y], "type": "bezier" | "corner"}, ...]}, ...]}
// A plain value: GetPath hands out independent copies of one path.

#include <cstddef>
#include <string>
#include <vector>

#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/VectorPath2D.h>

namespace nq {

class VectorPath2DData : public CustomBase, public VectorPath2DQuery {
public:
    struct Path {
        bool open = true;
        std::vector<VectorPath2DVertex> vertices;
    };

    VectorPath2DData() = default;
    VectorPath2DData(const VectorPath2DData&) = default;
    VectorPath2DData& operator=(const VectorPath2DData&) = default;

    std::string TypeName() const override;
    Ptr Clone() const override;
    // Vertex by vertex between paths of equal shape (open flag and vertex
    // count); otherwise a copy of this value for t < 0.5, else of other.
    Ptr Interpolate(const CustomBase& other, double t) const override;
    bool Equals(const CustomBase& other) const override;
    std::string ToJSON() const override;
    // Clears the paths first: an empty text, and a failure, leave none.
    void FromJSON(std::string_view text) override;

    int GetNumPaths() const override;
    // A copy of one path; an index outside the list throws std::out_of_range.
    PathPtr GetPath(int index) const override;

    // This value's paths become those of a.Interpolate(b, t).
    void AssignInterpolated(double t, const VectorPath2DData& a, const VectorPath2DData& b);
    // Length of the ToJSON text; copies it (no terminator) when buffer is given.
    size_t WriteJSON(char* buffer) const;
    // FromJSON of the text; missing bytes or length 0 read the empty text.
    void ReadJSON(size_t length, const char* bytes);

    const std::vector<Path>& GetPaths() const { return mPaths; }
    std::vector<Path>& GetPaths() { return mPaths; }

private:
    std::vector<Path> mPaths;
};

}  // namespace nq
