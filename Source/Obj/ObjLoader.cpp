#include "ObjLoader.h"

#include <PluginBase/Exception.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include <tiny_obj_loader.h>

namespace {

// " (OBJ model "<name>", line <n>)": where a message's fault lies.
std::string Where(std::string_view name, size_t line = 0) {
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
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (end != token.data() + token.size()) {
        return false;
    }
    if (error == std::errc::result_out_of_range) {
        // Too small a number reads as zero; too large a one is refused.
        const size_t exponent = token.find_first_of("eE");
        return exponent != std::string_view::npos && exponent + 1 < token.size() && token[exponent + 1] == '-';
    }
    return error == std::errc() && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// Splits a line into its words, up to a comment.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t position = 0;
    while (position < line.size()) {
        const size_t begin = line.find_first_not_of(" \t", position);
        if (begin == std::string_view::npos || line[begin] == '#') {
            break;
        }
        const size_t end = std::min(line.find_first_of(" \t", begin), line.size());
        words.push_back(line.substr(begin, end - begin));
        position = end;
    }
    return words;
}

// A face of three or more corners as the text gives it: its line, where
// that line starts in the text, and how many corners it has.
struct FaceRecord {
    size_t line = 0;
    size_t offset = 0;
    size_t corners = 0;
};

// The text the reader takes a face's index from, as the C library's atoi
// reads it: blanks (what isspace counts as one), one sign and the digits
// after it, up to the first character that is none; "" when no digit
// follows. The reader skips whatever comes after up to the next "/", blank
// or line end, and refuses an index that reads as 0 with its own error
// naming the line.
std::string_view IndexNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    const size_t begin = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at == digits ? std::string_view() : text.substr(begin, at - begin);
}

// A face's index read from its slot as the reader reads it, refused by name
// when it has more digits than fit. 0 where the reader reads 0 (no number,
// or zero), which it refuses itself.
int64_t ParseIndex(std::string_view slot, std::string_view what, std::string_view name, size_t lineNumber) {
    const std::string_view number = IndexNumber(slot);
    if (number.empty()) {
        return 0;
    }
    // from_chars takes a "-" but no "+".
    const std::string_view digits = number.front() == '+' ? number.substr(1) : number;
    int64_t index = 0;
    const auto [parsed, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error == std::errc::result_out_of_range) {
        NQ_THROW("Invalid {} index in OBJ. \"{}\" has more digits than an index can hold{}", what, number,
                 Where(name, lineNumber));
    }
    return error == std::errc() && parsed == digits.data() + digits.size() ? index : 0;
}

// Checks a face's index against the count of the kind read so far (negative,
// relative indices) and keeps the greatest, checked against the file's count
// at the end (OBJ files may refer forward).
struct IndexRange {
    std::string_view what;
    std::string_view plural;
    int64_t count = 0;
    int64_t greatest = 0;
    size_t greatestLine = 0;

    // A face's index, not 0.
    void Check(int64_t index, std::string_view name, size_t lineNumber) {
        // Compared as index < -count: the index's own negation overflows
        // for the least 64-bit number.
        if (index < 0 && index < -count) {
            NQ_THROW("Negative {} index in OBJ. The relative index {} reaches before the first of the {} {} read so "
                     "far{}",
                     what, index, count, plural, Where(name, lineNumber));
        }
        if (index > greatest) {
            greatest = index;
            greatestLine = lineNumber;
        }
    }

    void CheckGreatest(std::string_view name) const {
        if (greatest > count) {
            NQ_THROW("Invalid {} index in OBJ. A face refers to {} {} of a file with {} {}{}", what, what, greatest,
                     count, plural, Where(name, greatestLine));
        }
    }
};

// Reads a face's corners as the reader does ("v", "v/t", "v//n", "v/t/n"):
// each index from where its slot begins, a slot ending at the next "/",
// blank or line end, so that "1/ 2" takes 2 for its texture coordinate.
// The reader's text ends at a NUL byte. Stops where the reader reads 0, as
// it does, refusing the face by line.
void CheckCorners(std::string_view text, IndexRange& vertices, IndexRange& texCoords, std::string_view name,
                  size_t lineNumber) {
    text = text.substr(0, text.find('\0'));
    size_t at = std::min(text.find_first_not_of(" \t"), text.size());
    const auto slotEnd = [&] { return std::min(text.find_first_of("/ \t\r", at), text.size()); };
    const auto next = [&](char c) { return at < text.size() && text[at] == c; };
    // Reads the index at `at` and moves to the end of its slot; false where
    // the reader stops.
    const auto readIndex = [&](std::string_view what, IndexRange* range) {
        const int64_t index = ParseIndex(text.substr(at), what, name, lineNumber);
        if (index == 0) {
            return false;
        }
        if (range) {
            range->Check(index, name, lineNumber);
        }
        at = slotEnd();
        return true;
    };
    while (at < text.size()) {
        if (!readIndex("vertex", &vertices)) {
            return;
        }
        if (next('/')) {
            ++at;
            if (next('/')) {
                ++at;
                if (!readIndex("normal", nullptr)) {
                    return;
                }
            } else {
                if (!readIndex("texture coordinate", &texCoords)) {
                    return;
                }
                if (next('/')) {
                    ++at;
                    if (!readIndex("normal", nullptr)) {
                        return;
                    }
                }
            }
        }
        at = std::min(text.find_first_not_of(" \t\r", at), text.size());
    }
}

// What the reader lets pass silently or reports without the line: non-finite
// coordinates, faces of fewer than three corners, indices with more digits
// than fit, vertex and texture-coordinate indices outside the file's, each
// index read as the reader reads it. Lines end at "\n", "\r\n" or "\r", as
// the reader reads them. Indices the reader reads as 0 are left to its own
// error. Gives the faces of three or more corners in file order.
std::vector<FaceRecord> CheckText(std::string_view text, std::string_view name) {
    std::vector<FaceRecord> faces;
    size_t lineNumber = 0;
    IndexRange vertices{"vertex", "vertices"};
    IndexRange texCoords{"texture coordinate", "texture coordinates"};
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const size_t lineStart = position;
        const std::string_view line = text.substr(position, end - position);
        ++lineNumber;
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
            for (size_t i = 1; i < words.size() && i <= used; ++i) {
                if (!IsFiniteCoordinate(words[i])) {
                    NQ_THROW("Invalid coordinate in OBJ: \"{}\" is not a finite number{}", words[i],
                             Where(name, lineNumber));
                }
            }
            (keyword == "v" ? vertices : texCoords).count += 1;
        } else if (keyword == "f") {
            if (words.size() < 4) {
                NQ_THROW("Only triangular faces are supported. The face has {} corners{}", words.size() - 1,
                         Where(name, lineNumber));
            }
            const size_t afterKeyword = static_cast<size_t>(keyword.data() - line.data()) + 1;
            CheckCorners(line.substr(afterKeyword), vertices, texCoords, name, lineNumber);
            faces.push_back({lineNumber, lineStart, words.size() - 1});
        }
    }
    vertices.CheckGreatest(name);
    texCoords.CheckGreatest(name);
    return faces;
}

// The reader's settings. The strings are assigned from std::string, not
// from literals: g++ 12 at -O3 takes the literal's in-place copy into the
// default-made string for a read of uninitialised bytes
// (-Wmaybe-uninitialized), which fails a build with -Werror.
tinyobj::ObjReaderConfig ReaderConfig() {
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.triangulation_method = std::string("simple");
    config.vertex_color = true;
    config.mtl_search_path = std::string("./");
    return config;
}

size_t TriangleCount(const tinyobj::ObjReader& reader) {
    size_t triangles = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        triangles += shape.mesh.num_face_vertices.size();
    }
    return triangles;
}

// The reader cuts a face of more than three corners into triangles and,
// where its cutting finds no way on (a face that runs over itself, such as
// "f 1 2 3 1 2 3"), drops what is left without a word. A face never gives
// more than corners - 2 triangles, so a full count means every face is
// whole. Otherwise the text is read once more with each face in a
// smoothing group of its own: the reader tags every triangle with its
// face's group, which tells how many triangles each face gave, and the
// first face short of its own is refused by its line.
void CheckEveryFaceCut(const std::vector<FaceRecord>& faces, const tinyobj::ObjReader& reader, std::string_view text,
                       std::string_view name) {
    size_t expected = 0;
    for (const FaceRecord& face : faces) {
        expected += face.corners - 2;
    }
    if (TriangleCount(reader) == expected) {
        return;
    }
    std::string tagged;
    tagged.reserve(text.size() + 12 * faces.size());
    size_t copied = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        tagged.append(text.substr(copied, faces[i].offset - copied));
        tagged += fmt::format("s {}\n", i + 1);
        copied = faces[i].offset;
    }
    tagged.append(text.substr(copied));
    tinyobj::ObjReader again;
    std::vector<size_t> made(faces.size(), 0);
    if (again.ParseFromString(tagged, std::string(), ReaderConfig())) {
        for (const tinyobj::shape_t& shape : again.GetShapes()) {
            for (const unsigned int group : shape.mesh.smoothing_group_ids) {
                if (group >= 1 && group <= faces.size()) {
                    ++made[group - 1];
                }
            }
        }
    }
    for (size_t i = 0; i < faces.size(); ++i) {
        if (made[i] < faces[i].corners - 2) {
            NQ_THROW("Only triangular faces are supported. The face has {} corners and could not be split into "
                     "triangles{}",
                     faces[i].corners, Where(name, faces[i].line));
        }
    }
    // The tagged reading found every face whole where the first did not (it
    // reads the same faces, so it never should): the shortfall is refused
    // by its count.
    NQ_THROW("Only triangular faces are supported. {} of the faces' {} triangles could not be made{}",
             expected - TriangleCount(reader), expected, Where(name));
}

// One corner of a face as the file gives it.
struct Corner {
    int vertex;
    int texCoord;
    int normal;

    bool operator==(const Corner&) const = default;
};

struct CornerHash {
    size_t operator()(const Corner& corner) const noexcept {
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
    if (mesh.positions.size() >= std::numeric_limits<uint32_t>::max()) {
        NQ_THROW("The OBJ model has more than {} vertices{}", std::numeric_limits<uint32_t>::max(), Where(name));
    }
    mesh.positions.push_back(position);
    return static_cast<uint32_t>(mesh.positions.size() - 1);
}

uint32_t GetOrCreateVertexIndex(const tinyobj::attrib_t& attrib, const tinyobj::index_t& index, VertexMap& vertices,
                                Mesh& mesh, std::string_view name) {
    if (index.vertex_index < 0) {
        NQ_THROW("Negative vertex index in OBJ.{}", Where(name));
    }
    const Corner corner{index.vertex_index, index.texcoord_index, index.normal_index};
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
    if (texCoord < 0 || 2 * static_cast<size_t>(texCoord) + 1 >= attrib.texcoords.size()) {
        return glm::vec4(0.0f);
    }
    const size_t first = 2 * static_cast<size_t>(texCoord);
    return glm::vec4(attrib.texcoords[first], 1.0f - attrib.texcoords[first + 1], 1.0f, 0.0f);
}

}  // namespace

Mesh LoadObj(const std::string& text, std::string_view name) {
    const std::vector<FaceRecord> faces = CheckText(text, name);

    tinyobj::ObjReader reader;
    if (!reader.ParseFromString(text, std::string(), ReaderConfig())) {
        if (!reader.Error().empty()) {
            NQ_THROW("TinyObjReader: {}{}", OneLine(reader.Error()), Where(name));
        }
        NQ_THROW("Failed to parse OBJ.{}", Where(name));
    }
    // Faces the reader drops with only a warning; the checks above refuse
    // them first, this keeps a dropped face from passing unseen.
    const std::string& warning = reader.Warning();
    if (warning.find("Face with invalid vertex index") != std::string::npos) {
        NQ_THROW("Invalid vertex index in OBJ. TinyObjReader: {}{}", OneLine(warning), Where(name));
    }
    if (warning.find("Degenerated face") != std::string::npos) {
        NQ_THROW("Only triangular faces are supported. TinyObjReader: {}{}", OneLine(warning), Where(name));
    }

    CheckEveryFaceCut(faces, reader, text, name);

    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    Mesh mesh;
    VertexMap vertices(attrib.vertices.size() / 3);
    vertices.max_load_factor(1.0f);
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        size_t offset = 0;
        for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const size_t corners = shape.mesh.num_face_vertices[face];
            if (corners != 3) {
                NQ_THROW("Only triangular faces are supported. Face {} of shape \"{}\" has {} corners{}", face + 1,
                         shape.name, corners, Where(name));
            }
            for (size_t k = 0; k < 3; ++k) {
                const tinyobj::index_t& index = shape.mesh.indices[offset + k];
                mesh.indices.push_back(GetOrCreateVertexIndex(attrib, index, vertices, mesh, name));
                mesh.texCoords.push_back(CornerTexCoord(attrib, index.texcoord_index));
            }
            offset += corners;
        }
    }
    return mesh;
}
