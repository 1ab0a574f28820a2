/*
 * Turns OBJ text into a Mesh in two passes. CheckText first scans the raw lines for faults the
 * tinyobj reader would pass silently or report without a line. The reader then parses and
 * triangulates the text, and LoadObj walks every shape's faces. Each corner goes through
 * GetOrCreateVertexIndex, whose VertexMap spans all shapes, so each distinct (vertex, texcoord,
 * normal) triple gets one position. Texture coordinates are pushed once per corner, in step with
 * mesh.indices. Every fault is thrown with Where's suffix.
 */
#include "ObjLoader.h"

#include <PluginBase/Exception.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include <tiny_obj_loader.h>

namespace {

// " (OBJ model "<name>", line <n>)": where a message's fault lies.
std::string Where(std::string_view name, size_t line = 0) {
    // With neither a name nor a line known, the message gets no suffix at all.
    if (name.empty() && line == 0) {
        return {};
    }
    if (name.empty()) {
        return fmt::format(" (line {})", line);
    }
    if (line == 0) {
        return fmt::format(" (OBJ model \"{}\")", name);
    }
    return fmt::format(" (OBJ model \"{}\", line {})", name, line);
}

// The reader's multi-line text as one line.
std::string OneLine(const std::string& text) {
    std::string result;
    // Each run of line breaks becomes one space, and trailing spaces are trimmed below. For
    // example, "a\r\nb\n" becomes "a b".
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!result.empty() && result.back() != ' ') {
                result += ' ';
            }
        } else {
            result += c;
        }
    }
    while (!result.empty() && result.back() == ' ') {
        result.pop_back();
    }
    return result;
}

// A number the reader would take for a coordinate: finite and within float
// range. The reader itself reads "nan", "inf" and other non-numbers as 0 and
// overflows to infinity without a word, so they are refused here first.
bool IsFiniteCoordinate(std::string_view token) {
    // std::from_chars does not accept a leading '+', so it is stripped before parsing.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be consumed, so "1.5x" is refused. An empty token passes this test but
    // fails the error check below.
    if (end != token.data() + token.size()) {
        return false;
    }
    if (error == std::errc::result_out_of_range) {
        // Too small a number reads as zero; too large a one is refused.
        const size_t exponent = token.find_first_of("eE");
        // Only an exponent that starts with '-' counts as underflow. "1e-400" is accepted, while
        // "1e400" and "-1e400" are refused.
        return exponent != std::string_view::npos && exponent + 1 < token.size() && token[exponent + 1] == '-';
    }
    // The limit is float, not double: 1e39 is a finite double but exceeds FLT_MAX, so it is
    // refused.
    return error == std::errc() && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// Splits a line into its words, up to a comment.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t position = 0;
    while (position < line.size()) {
        const size_t begin = line.find_first_not_of(" \t", position);
        // A '#' starts a comment only at the start of a word; "a#b" stays one word.
        if (begin == std::string_view::npos || line[begin] == '#') {
            break;
        }
        const size_t end = std::min(line.find_first_of(" \t", begin), line.size());
        words.push_back(line.substr(begin, end - begin));
        position = end;
    }
    return words;
}

// What the reader lets pass silently or reports without the line: non-finite
// coordinates, faces of fewer than three corners, vertex indices outside the
// file's vertices. Lines end at "\n", "\r\n" or "\r", as the reader reads
// them. Indices the reader cannot parse at all are left to its own error.
void CheckText(std::string_view text, std::string_view name) {
    size_t lineNumber = 0;
    int64_t vertexCount = 0;
    int64_t greatestIndex = 0;
    size_t greatestIndexLine = 0;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(position, end - position);
        ++lineNumber;
        // "\r\n" is skipped as one line end, and a lone '\r' or '\n' as one. In "v 1\r\nf", the
        // '\r' is at 3, so the next line starts at 5.
        position = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);

        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) {
            continue;
        }
        const std::string_view keyword = words.front();
        if (keyword == "v" || keyword == "vt") {
            // Positions x y z (colours after them are not kept); texture
            // coordinates u v.
            const size_t used = keyword == "v" ? 3 : 2;
            // Only the first three numbers of "v" and the first two of "vt" are checked. Any extra
            // words are not.
            for (size_t i = 1; i < words.size() && i <= used; ++i) {
                if (!IsFiniteCoordinate(words[i])) {
                    NQ_THROW("Invalid coordinate in OBJ: \"{}\" is not a finite number{}", words[i],
                             Where(name, lineNumber));
                }
            }
            vertexCount += keyword == "v" ? 1 : 0;
        } else if (keyword == "f") {
            // words[0] is the keyword "f", so fewer than four words means fewer than three
            // corners.
            if (words.size() < 4) {
                NQ_THROW("Only triangular faces are supported. The face has {} corners{}", words.size() - 1,
                         Where(name, lineNumber));
            }
            for (size_t i = 1; i < words.size(); ++i) {
                // Only the vertex part before the first '/' is checked. A corner that does not
                // parse as a whole integer is skipped.
                const std::string_view corner = words[i].substr(0, words[i].find('/'));
                int64_t index = 0;
                const auto [parsed, error] = std::from_chars(corner.data(), corner.data() + corner.size(), index);
                if (error != std::errc() || parsed != corner.data() + corner.size()) {
                    continue;
                }
                // A negative index counts back from the vertices read so far, with -1 meaning the
                // last. After 3 vertices, -4 is refused.
                if (index < 0 && -index > vertexCount) {
                    NQ_THROW("Negative vertex index in OBJ. The relative index {} reaches before the first of the "
                             "{} vertices read so far{}",
                             index, vertexCount, Where(name, lineNumber));
                }
                // A positive index may name a vertex defined later in the file. So only the
                // greatest one is kept, with its line, and compared to the final count after the
                // loop.
                if (index > greatestIndex) {
                    greatestIndex = index;
                    greatestIndexLine = lineNumber;
                }
            }
        }
    }
    if (greatestIndex > vertexCount) {
        NQ_THROW("Invalid vertex index in OBJ. A face refers to vertex {} of a file with {} vertices{}", greatestIndex,
                 vertexCount, Where(name, greatestIndexLine));
    }
}

// One corner of a face as the file gives it.
struct Corner {
    // These are the reader's 0-based indices. CornerTexCoord reads a negative texCoord as none.
    int vertex;
    int texCoord;
    int normal;

    bool operator==(const Corner&) const = default;
};

struct CornerHash {
    size_t operator()(const Corner& corner) const noexcept {
        // Each value is folded into the running hash through shifts and an added constant. The
        // int64_t cast sign-extends negative indices before widening.
        const auto fold = [](uint64_t h, int value) {
            return h ^ ((h << 6) + (h >> 2) + 0x9E3779B9ull + static_cast<uint64_t>(static_cast<int64_t>(value)));
        };
        uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(corner.vertex));
        h = fold(h, corner.texCoord);
        h = fold(h, corner.normal);
        return static_cast<size_t>(h);
    }
};

using VertexMap = std::unordered_map<Corner, uint32_t, CornerHash>;

uint32_t MakeMeshVertex(const tinyobj::attrib_t& attrib, int vertex, Mesh& mesh, std::string_view name) {
    // The reader stores positions flat, so vertex k occupies entries 3k to 3k+2. Messages report
    // k+1, matching the file's 1-based numbering.
    const size_t first = 3 * static_cast<size_t>(vertex);
    if (first + 2 >= attrib.vertices.size()) {
        NQ_THROW("Invalid vertex index in OBJ. A face refers to vertex {} of a file with {} vertices{}",
                 static_cast<int64_t>(vertex) + 1, attrib.vertices.size() / 3, Where(name));
    }
    const glm::vec4 position(attrib.vertices[first], attrib.vertices[first + 1], attrib.vertices[first + 2], 1.0f);
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        NQ_THROW("Invalid coordinate in OBJ: vertex {} is not finite{}", static_cast<int64_t>(vertex) + 1,
                 Where(name));
    }
    // The cap keeps every new index representable in the uint32_t indices.
    if (mesh.positions.size() >= std::numeric_limits<uint32_t>::max()) {
        NQ_THROW("The OBJ model has more than {} vertices{}", std::numeric_limits<uint32_t>::max(), Where(name));
    }
    mesh.positions.push_back(position);
    // The new vertex's index is its position in mesh.positions.
    return static_cast<uint32_t>(mesh.positions.size() - 1);
}

uint32_t GetOrCreateVertexIndex(const tinyobj::attrib_t& attrib, const tinyobj::index_t& index, VertexMap& vertices,
                                Mesh& mesh, std::string_view name) {
    // A negative index is refused here rather than used as an offset into the flat array.
    if (index.vertex_index < 0) {
        NQ_THROW("Negative vertex index in OBJ.{}", Where(name));
    }
    const Corner corner{index.vertex_index, index.texcoord_index, index.normal_index};
    // A repeated corner reuses its vertex, including across shapes, since the map is shared.
    const auto found = vertices.find(corner);
    if (found != vertices.end()) {
        return found->second;
    }
    const uint32_t vertex = MakeMeshVertex(attrib, index.vertex_index, mesh, name);
    vertices.emplace(corner, vertex);
    return vertex;
}

// (u, 1 - v, 1, 0) for a corner with a texture coordinate, else zero.
glm::vec4 CornerTexCoord(const tinyobj::attrib_t& attrib, int texCoord) {
    // A missing or out-of-range texture index gives zero instead of throwing. Otherwise v is
    // flipped: v = 0.25 gives 0.75.
    if (texCoord < 0 || 2 * static_cast<size_t>(texCoord) + 1 >= attrib.texcoords.size()) {
        return glm::vec4(0.0f);
    }
    const size_t first = 2 * static_cast<size_t>(texCoord);
    return glm::vec4(attrib.texcoords[first], 1.0f - attrib.texcoords[first + 1], 1.0f, 0.0f);
}

}  // namespace

Mesh LoadObj(const std::string& text, std::string_view name) {
    // This runs before the reader so that these faults name their line.
    CheckText(text, name);

    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.triangulation_method = "simple";
    config.vertex_color = true;
    config.mtl_search_path = "./";
    tinyobj::ObjReader reader;
    // The empty string is the material text, so no material is read from it.
    if (!reader.ParseFromString(text, std::string(), config)) {
        if (!reader.Error().empty()) {
            NQ_THROW("TinyObjReader: {}{}", OneLine(reader.Error()), Where(name));
        }
        NQ_THROW("Failed to parse OBJ.{}", Where(name));
    }
    // Faces the reader drops with only a warning; the checks above refuse
    // them first, this keeps a dropped face from passing unseen.
    const std::string& warning = reader.Warning();
    // Each warning text is matched by substring and rethrown as an error.
    if (warning.find("Face with invalid vertex index") != std::string::npos) {
        NQ_THROW("Invalid vertex index in OBJ. TinyObjReader: {}{}", OneLine(warning), Where(name));
    }
    if (warning.find("Degenerated face") != std::string::npos) {
        NQ_THROW("Only triangular faces are supported. TinyObjReader: {}{}", OneLine(warning), Where(name));
    }

    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    Mesh mesh;
    // One bucket is reserved per file vertex, with a load factor of 1, so there is at most one
    // corner per bucket on average before rehashing.
    VertexMap vertices(attrib.vertices.size() / 3);
    vertices.max_load_factor(1.0f);
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        size_t offset = 0;
        for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const size_t corners = shape.mesh.num_face_vertices[face];
            // The reader has already triangulated, so any face that is not three corners is
            // refused rather than read partly.
            if (corners != 3) {
                NQ_THROW("Only triangular faces are supported. Face {} of shape \"{}\" has {} corners{}", face + 1,
                         shape.name, corners, Where(name));
            }
            for (size_t k = 0; k < 3; ++k) {
                const tinyobj::index_t& index = shape.mesh.indices[offset + k];
                mesh.indices.push_back(GetOrCreateVertexIndex(attrib, index, vertices, mesh, name));
                // texCoords grows with indices, one entry per corner, not with positions.
                mesh.texCoords.push_back(CornerTexCoord(attrib, index.texcoord_index));
            }
            // offset walks the shape's flat index list, face by face.
            offset += corners;
        }
    }
    return mesh;
}
