// OBJ text to the effect's mesh. The test models are checked against what
// this file reads from their text by itself (counting vertex and face lines,
// splitting polygons into n - 2 triangles, collecting the distinct corners
// and the bounds of the vertices the faces use), never against the loader's
// own output.

#include "ObjLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>
#include <tiny_obj_loader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "ObjTestFiles.h"

namespace {

using nq::test::Throws;
using nq::test::TextPart;

// One face corner as the file writes it: vertex, texture coordinate and
// normal indices counted from 1, relative indices resolved, 0 for none.
using FileCorner = std::tuple<long, long, long>;

// What the model's text says, read line by line without the loader.
struct FileModel {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> texCoords;
    std::vector<std::vector<FileCorner>> faces;
    size_t triangles = 0;  // n - 2 per face of n corners
    std::set<FileCorner> distinctCorners;
    glm::vec3 usedMin{INFINITY};
    glm::vec3 usedMax{-INFINITY};
};

FileModel ReadModel(const std::string& text) {
    FileModel model;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "v") {
            glm::vec3 v;
            words >> v.x >> v.y >> v.z;
            model.vertices.push_back(v);
        } else if (keyword == "vt") {
            glm::vec2 t;
            words >> t.x >> t.y;
            model.texCoords.push_back(t);
        } else if (keyword == "f") {
            std::vector<FileCorner> face;
            std::string corner;
            while (words >> corner) {
                long index[3] = {0, 0, 0};
                size_t part = 0;
                std::string number;
                for (size_t i = 0; i <= corner.size(); ++i) {
                    if (i == corner.size() || corner[i] == '/') {
                        index[part++] = number.empty() ? 0 : std::stol(number);
                        number.clear();
                    } else {
                        number += corner[i];
                    }
                }
                if (index[0] < 0) {
                    index[0] += static_cast<long>(model.vertices.size()) + 1;
                }
                face.emplace_back(index[0], index[1], index[2]);
            }
            model.triangles += face.size() - 2;
            for (const FileCorner& c : face) {
                model.distinctCorners.insert(c);
                const glm::vec3& v = model.vertices.at(static_cast<size_t>(std::get<0>(c) - 1));
                model.usedMin = glm::min(model.usedMin, v);
                model.usedMax = glm::max(model.usedMax, v);
            }
            model.faces.push_back(std::move(face));
        }
    }
    return model;
}

bool Near(const glm::vec3& a, const glm::vec3& b) {
    const float scale = std::max({1.0f, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(1e-6f * scale)));
}

struct ModelCase {
    const char* file;
    size_t vertices;   // as the test data's README gives them
    size_t faces;
    size_t triangles;  // n - 2 per face (the house: 5 quads and 4 triangles)
    bool texCoords;
};

class RealModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(RealModelTest, LoadsWithTheTrianglesCornersAndBoundsOfItsText) {
    const ModelCase& c = GetParam();
    const std::string text = objtest::ReadFile(objtest::ModelPath(c.file));
    const FileModel file = ReadModel(text);
    ASSERT_EQ(file.vertices.size(), c.vertices) << "the test's own reading disagrees with the README";
    ASSERT_EQ(file.faces.size(), c.faces);
    ASSERT_EQ(file.triangles, c.triangles);

    const Mesh mesh = LoadObj(text, c.file);
    ASSERT_EQ(mesh.indices.size(), 3 * c.triangles);
    ASSERT_EQ(mesh.texCoords.size(), mesh.indices.size()) << "one texture coordinate per index entry";
    // Every distinct (vertex, texture coordinate, normal) corner is one mesh
    // vertex, no more and no fewer.
    EXPECT_EQ(mesh.positions.size(), file.distinctCorners.size());

    glm::vec3 low(INFINITY);
    glm::vec3 high(-INFINITY);
    for (uint32_t index : mesh.indices) {
        ASSERT_LT(index, mesh.positions.size());
    }
    for (const glm::vec4& p : mesh.positions) {
        EXPECT_EQ(p.w, 1.0f);
        low = glm::min(low, glm::vec3(p));
        high = glm::max(high, glm::vec3(p));
    }
    EXPECT_TRUE(Near(low, file.usedMin)) << low.x << " " << low.y << " " << low.z;
    EXPECT_TRUE(Near(high, file.usedMax)) << high.x << " " << high.y << " " << high.z;

    // The triangles of each face, in file order, use that face's corners:
    // the same positions and, where the file gives them, (u, 1 - v, 1, 0).
    size_t triangle = 0;
    for (const auto& face : file.faces) {
        // Corners are matched by position, the first corner of the face in
        // that place standing for all of them (faces may repeat a place).
        const auto firstInPlace = [&](const glm::vec3& position) {
            return static_cast<size_t>(
                std::find_if(face.begin(), face.end(),
                             [&](const FileCorner& corner) {
                                 return Near(position, file.vertices[static_cast<size_t>(std::get<0>(corner) - 1)]);
                             }) -
                face.begin());
        };
        std::set<size_t> places;
        for (const FileCorner& corner : face) {
            places.insert(firstInPlace(file.vertices[static_cast<size_t>(std::get<0>(corner) - 1)]));
        }
        std::set<size_t> used;
        for (size_t t = 0; t < face.size() - 2; ++t, ++triangle) {
            for (size_t k = 0; k < 3; ++k) {
                const size_t entry = 3 * triangle + k;
                const glm::vec3 position(mesh.positions[mesh.indices[entry]]);
                const glm::vec4 texCoord = mesh.texCoords[entry];
                const size_t place = firstInPlace(position);
                ASSERT_LT(place, face.size()) << "triangle " << triangle << " leaves its face";
                used.insert(place);
                const auto match = face.begin() + static_cast<std::ptrdiff_t>(place);
                const long t1 = std::get<1>(*match);
                if (t1 > 0) {
                    const glm::vec2 uv = file.texCoords[static_cast<size_t>(t1 - 1)];
                    EXPECT_NEAR(texCoord.x, uv.x, 1e-6f);
                    EXPECT_NEAR(texCoord.y, 1.0f - uv.y, 1e-6f);
                    EXPECT_EQ(texCoord.z, 1.0f);
                } else {
                    EXPECT_EQ(texCoord, glm::vec4(0.0f));
                }
                EXPECT_EQ(texCoord.w, 0.0f);
            }
        }
        EXPECT_EQ(used, places) << "the triangles of face " << (&face - file.faces.data()) << " cover its corners";
    }
    EXPECT_EQ(std::any_of(mesh.texCoords.begin(), mesh.texCoords.end(), [](const glm::vec4& t) { return t.z == 1.0f; }),
              c.texCoords);
}

INSTANTIATE_TEST_SUITE_P(TestData, RealModelTest,
                         testing::Values(ModelCase{"spot.obj", 2930, 5856, 5856, true},
                                         ModelCase{"teapot.obj", 3644, 6320, 6320, false},
                                         ModelCase{"house.obj", 9, 9, 14, false},
                                         ModelCase{"flat-cross.obj", 13, 12, 12, false}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 4); });

// Small texts whose mesh is worked out by hand.
TEST(ObjLoaderTest, CornersBecomeMeshVerticesByVertexTextureAndNormalIndex) {
    const std::string text =
        "# two triangles sharing an edge\n"
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
        "vt 0.25 0.75\nvt 0.5 0.5 0.0\n"
        "vn 0 0 1\nvn 0 0 -1\n"
        "f 1/1/1 2/2/1 3//1\n"
        "f 2/2/1 4/1/1 3//2\n";  // vertex 3 again, with another normal
    const Mesh mesh = LoadObj(text);
    ASSERT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 4}));
    ASSERT_EQ(mesh.positions.size(), 5u);
    EXPECT_EQ(mesh.positions[2], mesh.positions[4]) << "one vertex, two normals: two mesh vertices in one place";
    EXPECT_EQ(mesh.positions[3], glm::vec4(1, 1, 0, 1));
    const std::vector<glm::vec4> expected = {{0.25f, 0.25f, 1, 0}, {0.5f, 0.5f, 1, 0}, {0, 0, 0, 0},
                                             {0.5f, 0.5f, 1, 0},   {0.25f, 0.25f, 1, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(mesh.texCoords, expected);
}

TEST(ObjLoaderTest, ReadsWhatRealFilesWrite) {
    struct Case {
        const char* what;
        std::string text;
        size_t triangles;
        size_t vertices;
    };
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\n";
    const std::vector<Case> cases = {
        {"empty text", "", 0, 0},
        {"comments and blank lines only", "# nothing\n\n   \n# more\n", 0, 0},
        {"vertices without faces", "v 1 2 3\nv 4 5 6\n", 0, 0},
        {"a quad splits in two", square + "f 1 2 3 4\n", 2, 4},
        {"a pentagon splits in three", square + "f 1 2 3 5 4\n", 3, 5},
        {"relative indices", square + "f -5 -4 -3\n", 1, 3},
        {"CRLF line ends", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 1, 3},
        {"CR line ends", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", 1, 3},
        {"a comment after a vertex, tabs, a plus sign", "v\t+0 0 0 # origin\nv 1 0 0\nv 0 1e-50 0\nf 1 2\t3\n", 1, 3},
        {"vertex colours and w", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n", 1, 3},
        {"groups, objects, materials", "mtllib none.mtl\no a\ng b\nusemtl red\ns 1\n" + square + "f 1 2 3\n", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh mesh = LoadObj(c.text, "m.obj");
        EXPECT_EQ(mesh.indices.size(), 3 * c.triangles);
        EXPECT_EQ(mesh.positions.size(), c.vertices);
        EXPECT_EQ(mesh.texCoords.size(), mesh.indices.size());
    }
}

TEST(ObjLoaderTest, TextureIndicesInsideTheFileAreKeptPerCorner) {
    const Mesh mesh = LoadObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvt 1 0.25\nf 1/1 2/-1 3\n");
    ASSERT_EQ(mesh.texCoords.size(), 3u);
    EXPECT_EQ(mesh.texCoords[0], glm::vec4(0.5f, 0.5f, 1, 0));
    EXPECT_EQ(mesh.texCoords[1], glm::vec4(1.0f, 0.75f, 1, 0));
    EXPECT_EQ(mesh.texCoords[2], glm::vec4(0.0f));
}

// Malformed text: the message names the fault, the model and, where known,
// the line.
TEST(ObjLoaderTest, MalformedTextFailsNamingTheModelAndLine) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string quad = triangle + "v 1 1 0\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         R"(Invalid coordinate in OBJ: "nan" is not a finite number (OBJ model "bad.obj", line 1))"},
        {"v 0 0 0\nv 1 -Inf 0\n", R"(Invalid coordinate in OBJ: "-Inf" is not a finite number (OBJ model "bad.obj", line 2))"},
        {"v 0 0 1e999\n", R"("1e999" is not a finite number (OBJ model "bad.obj", line 1))"},
        {"v 0 0 1e39\n", R"("1e39" is not a finite number (OBJ model "bad.obj", line 1))"},
        {"v 0 0 1,5\n", R"("1,5" is not a finite number (OBJ model "bad.obj", line 1))"},
        {triangle + "vt 0.5 NaN\n", R"("NaN" is not a finite number (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2\n", R"(Only triangular faces are supported. The face has 2 corners (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 9\nf 1 2 3\n",
         R"(Invalid vertex index in OBJ. A face refers to vertex 9 of a file with 3 vertices (OBJ model "bad.obj", line 4))"},
        {quad + "f 1 2 3 9\n", R"(Invalid vertex index in OBJ. A face refers to vertex 9 of a file with 4 vertices (OBJ model "bad.obj", line 5))"},
        {triangle + "f -1 -2 -9\n",
         R"(Negative vertex index in OBJ. The relative index -9 reaches before the first of the 3 vertices read so far (OBJ model "bad.obj", line 4))"},
        {triangle + "vt 0.5 0.5\nf 1/1 2/7 3/1\n",
         R"(Invalid texture coordinate index in OBJ. A face refers to texture coordinate 7 of a file with 1 texture coordinates (OBJ model "bad.obj", line 5))"},
        {triangle + "f 1/1 2/1 3/1\n",
         R"(Invalid texture coordinate index in OBJ. A face refers to texture coordinate 1 of a file with 0 texture coordinates (OBJ model "bad.obj", line 4))"},
        {triangle + "vt 0 0\nf 1/-2 2/1 3/1\n",
         R"(Negative texture coordinate index in OBJ. The relative index -2 reaches before the first of the 1 texture coordinates read so far (OBJ model "bad.obj", line 5))"},
        {triangle + "f 1 2 99999999999999999999\n",
         R"(Invalid vertex index in OBJ. "99999999999999999999" has more digits than an index can hold (OBJ model "bad.obj", line 4))"},
        {triangle + "vt 0 0\nf 1/1 2/1 3/-99999999999999999999\n",
         R"(Invalid texture coordinate index in OBJ. "-99999999999999999999" has more digits than an index can hold (OBJ model "bad.obj", line 5))"},
        {triangle + "vn 0 0 1\nf 1//1 2//1 3//123456789012345678901\n",
         R"(Invalid normal index in OBJ. "123456789012345678901" has more digits than an index can hold (OBJ model "bad.obj", line 5))"},
        {triangle + "f 1 2 3\nf 1 2 3 1 2 3\n",
         R"(Only triangular faces are supported. The face has 6 corners and could not be split into triangles (OBJ model "bad.obj", line 5))"},
        // The face that lost triangles is named, also when a later face is
        // made of corners it has.
        {triangle + "f 1 2 3 1 2 3\nf 1 2 3\n",
         R"(Only triangular faces are supported. The face has 6 corners and could not be split into triangles (OBJ model "bad.obj", line 4))"},
        {quad + "v 0.5 1.5 0\nf 1 2 3 5 4\nf 3 2 1 3 2 1\nf 3 2 1\nf 1 2 3 4\n",
         R"(Only triangular faces are supported. The face has 6 corners and could not be split into triangles (OBJ model "bad.obj", line 7))"},
        {triangle + "f 1 2 3\r\nf 1 2 3 1 2 3\rf 2 3 1\n",
         R"(Only triangular faces are supported. The face has 6 corners and could not be split into triangles (OBJ model "bad.obj", line 5))"},
        // The least 64-bit index, whose negation does not exist.
        {triangle + "f 1 2 -9223372036854775808\n",
         R"(Negative vertex index in OBJ. The relative index -9223372036854775808 reaches before the first of the 3 vertices read so far (OBJ model "bad.obj", line 4))"},
        {triangle + "vt 0 0\nf 1/1 2/-9223372036854775808 3/1\n",
         R"(Negative texture coordinate index in OBJ. The relative index -9223372036854775808 reaches before the first of the 1 texture coordinates read so far (OBJ model "bad.obj", line 5))"},
        {triangle + "f 1 2 0\n", R"(TinyObjReader: Failed parse `f' line(e.g. zero value for face index. line 4.) (OBJ model "bad.obj"))"},
        {triangle + "f 1 2 x\n", R"(TinyObjReader: Failed parse `f' line(e.g. zero value for face index. line 4.) (OBJ model "bad.obj"))"},
        // Indices as the reader reads them: after blanks, with a sign, up to
        // the first character that is no digit (what follows it up to the
        // next "/" or blank is skipped).
        {triangle + "f 1 2 3/+9\n",
         R"(Invalid texture coordinate index in OBJ. A face refers to texture coordinate 9 of a file with 0 texture coordinates (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 +9\n",
         R"(Invalid vertex index in OBJ. A face refers to vertex 9 of a file with 3 vertices (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 9.0\n",
         R"(Invalid vertex index in OBJ. A face refers to vertex 9 of a file with 3 vertices (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 \v\f+4x\n",
         R"(Invalid vertex index in OBJ. A face refers to vertex 4 of a file with 3 vertices (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 \v-9\n",
         R"(Negative vertex index in OBJ. The relative index -9 reaches before the first of the 3 vertices read so far (OBJ model "bad.obj", line 4))"},
        {triangle + "vt 0 0\nf 1/1 2/+2 3/1\n",
         R"(Invalid texture coordinate index in OBJ. A face refers to texture coordinate 2 of a file with 1 texture coordinates (OBJ model "bad.obj", line 5))"},
        {triangle + "vt 0 0\nf 1/1 2/-2e0 3/1\n",
         R"(Negative texture coordinate index in OBJ. The relative index -2 reaches before the first of the 1 texture coordinates read so far (OBJ model "bad.obj", line 5))"},
        // A texture slot left empty before a blank: the reader takes the
        // next corner's number for it.
        {triangle + "f 1/ 2 3\n",
         R"(Invalid texture coordinate index in OBJ. A face refers to texture coordinate 2 of a file with 0 texture coordinates (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 +99999999999999999999\n",
         R"(Invalid vertex index in OBJ. "+99999999999999999999" has more digits than an index can hold (OBJ model "bad.obj", line 4))"},
        {triangle + "vt 0 0\nf 1/1 2/1 3/\v-99999999999999999999\n",
         R"(Invalid texture coordinate index in OBJ. "-99999999999999999999" has more digits than an index can hold (OBJ model "bad.obj", line 5))"},
        {triangle + "vn 0 0 1\nf 1//1 2//1 3//+123456789012345678901\n",
         R"(Invalid normal index in OBJ. "+123456789012345678901" has more digits than an index can hold (OBJ model "bad.obj", line 5))"},
        {triangle + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/123456789012345678901x\n",
         R"(Invalid normal index in OBJ. "123456789012345678901" has more digits than an index can hold (OBJ model "bad.obj", line 6))"},
        {triangle + "f 1 2 -9223372036854775808.5\n",
         R"(Negative vertex index in OBJ. The relative index -9223372036854775808 reaches before the first of the 3 vertices read so far (OBJ model "bad.obj", line 4))"},
        {triangle + "f 1 2 +0\n", R"(TinyObjReader: Failed parse `f' line(e.g. zero value for face index. line 4.) (OBJ model "bad.obj"))"},
        {triangle + "f 1 2 +x\n", R"(TinyObjReader: Failed parse `f' line(e.g. zero value for face index. line 4.) (OBJ model "bad.obj"))"},
        {triangle + "f 1 2 3/-0\n", R"(TinyObjReader: Failed parse `f' line(e.g. zero value for face index. line 4.) (OBJ model "bad.obj"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Throws([&] { LoadObj(c.text, "bad.obj"); }, TextPart(c.message)));
    }
    // Without a name the message still names the line.
    EXPECT_TRUE(Throws([&] { LoadObj(triangle + "f 1 2\n"); },
                       "Only triangular faces are supported. The face has 2 corners (line 4)"));
}

// An index the reader takes with a sign, after blanks or before characters
// it skips is its number to the loader as well: in range it gives the mesh
// of the plain index, out of range the refusal of the plain index, by line.
TEST(ObjLoaderTest, IndexFormsTheReaderAcceptsReadAsThePlainNumber) {
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n";
    // The mesh as text, or the message.
    const auto outcome = [&](const std::string& face) -> std::string {
        try {
            const Mesh mesh = LoadObj(head + face + "\n", "signs.obj");
            std::ostringstream text;
            for (size_t i = 0; i < mesh.indices.size(); ++i) {
                const glm::vec4& p = mesh.positions.at(mesh.indices[i]);
                const glm::vec4& t = mesh.texCoords.at(i);
                text << p.x << "," << p.y << "," << p.z << "/" << t.x << "," << t.y << "," << t.z << " ";
            }
            return text.str() + std::to_string(mesh.positions.size()) + " vertices";
        } catch (const nq::Exception& e) {
            return e.what();
        }
    };
    const struct {
        const char* plain;
        const char* written;
        bool refused;  // by line 8
    } cases[] = {
        {"f 1/2/1 2/1/1 3/-1/1 4/1", "f +1/+2/+1 +2/+1/1 +3/-1/+1 +4/+1"},
        {"f 1/2/1 2/1/1 3/-1/1", "f \v1/2x/1 2.0/\f+1/1e3 3/\v-1/1-"},
        {"f 1/2 2 3", "f 1/ 2 3"},
        {"f 1//1 2//-1 3", "f 1//+1 2//\v-1 3"},
        {"f 1 2 -4", "f 1 2 \f-4"},
        {"f 1 2 5", "f 1 2 +5", true},
        {"f 1 2 5", "f 1 2 5th", true},
        {"f 1/3 2 3", "f 1/+3 2 3", true},
        {"f 1/3 3 2", "f 1/ 3 2", true},
        {"f 1 2 -5", "f 1 2 \v-5", true},
        {"f 1/-3 2 3", "f 1/-3x 2 3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string plain = outcome(c.plain);
        EXPECT_EQ(plain.find("(OBJ model \"signs.obj\", line 8)") != std::string::npos, c.refused) << plain;
        EXPECT_EQ(outcome(c.written), plain);
    }
}

// Seeded random face lines of index texts in every form the reader reads
// (signs, blanks, characters after the digits, empty slots, "/" and blanks
// in any place), each read by the reader itself without the loader: the
// loader gives a mesh only where every vertex and texture-coordinate index
// the reader read lies inside the file, and refuses an index by its line only
// where one does not or the reader fails.
TEST(ObjLoaderTest, RandomFaceLinesLoadExactlyWhereTheReaderReadsIndicesInsideTheFile) {
    // The reader gives a missing texture coordinate as -1, and so the
    // relative index -4 here: no number says -4.
    const int vertices = 4;
    const int texCoords = 3;
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    // Mostly indices inside the file, so that faces load; one slot in ten
    // is past the file, 0, or no number.
    const std::vector<std::string> inside = {"1", "2", "3", "-1", "-2", "-3", "+1", "+2", "+3"};
    const std::vector<std::string> outside = {"4", "5", "9", "12", "-5", "+4", "+5", "0", "+0", "-0", "x", "+", "-"};
    const std::vector<std::string> before = {"", "", "", "", "", "", "\v", "\f", " "};
    const std::vector<std::string> after = {"", "", "", "", "", "x", ".5", "e2", "+", "\v"};
    const std::vector<std::string> between = {"/", "/", "/", "/", "//", "/ ", " ", " ", "\t"};
    std::mt19937 random(58);
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    size_t loaded = 0;
    size_t refused = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string face = "f ";
        const int slots = std::uniform_int_distribution<int>(3, 8)(random);
        for (int k = 0; k < slots; ++k) {
            const bool past = std::uniform_int_distribution<int>(0, 9)(random) == 0;
            face += pick(before) + pick(past ? outside : inside) + pick(after) + (k + 1 < slots ? pick(between) : "");
        }
        SCOPED_TRACE(testing::PrintToString(face));
        const std::string text = head + face + "\n";
        tinyobj::ObjReader reader;
        const bool read = reader.ParseFromString(text, std::string(), config);
        bool inside = read;
        for (const tinyobj::shape_t& shape : reader.GetShapes()) {
            for (const tinyobj::index_t& index : shape.mesh.indices) {
                inside = inside && index.vertex_index >= 0 && index.vertex_index < vertices &&
                         index.texcoord_index >= -1 && index.texcoord_index < texCoords;
            }
        }
        try {
            LoadObj(text, "random.obj");
            ++loaded;
            ASSERT_TRUE(inside) << "a mesh from indices outside the file";
        } catch (const nq::Exception& e) {
            ++refused;
            const std::string message = e.what();
            if (message.find("index in OBJ") != std::string::npos) {
                ASSERT_THAT(message, testing::HasSubstr("(OBJ model \"random.obj\", line 9)"));
                ASSERT_FALSE(inside) << message;
            }
        }
    }
    // Both outcomes are tried often.
    EXPECT_GT(loaded, 500u);
    EXPECT_GT(refused, 500u);
}

// Every prefix length of a model's text and seeded random bytes: the
// loader fails with an nq::Exception naming the model or gives a mesh whose
// indices stay inside it. Run under the sanitizers, this is the check that
// no input reads or writes outside its buffers.
TEST(ObjLoaderTest, TruncatedAndJunkTextNeverGivesABrokenMesh) {
    const auto check = [](const std::string& text, const std::string& what) {
        try {
            const Mesh mesh = LoadObj(text, "junk.obj");
            EXPECT_EQ(mesh.indices.size() % 3, 0u) << what;
            EXPECT_EQ(mesh.texCoords.size(), mesh.indices.size()) << what;
            for (uint32_t index : mesh.indices) {
                ASSERT_LT(index, mesh.positions.size()) << what;
            }
            for (const glm::vec4& p : mesh.positions) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << what;
            }
        } catch (const nq::Exception& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("junk.obj")) << what;
        }
    };
    // Quads, normals, comments and blank lines, cut at every byte.
    const std::string house = objtest::ReadFile(objtest::ModelPath("house.obj"));
    const size_t full = LoadObj(house).indices.size();
    for (size_t length = 0; length < house.size(); ++length) {
        const std::string prefix = house.substr(0, length);
        check(prefix, "prefix of " + std::to_string(length) + " bytes");
    }
    // Cut inside the last face line ("f 1//1 2//1 3//1 4//1") after its
    // first corner: the corner left does not make a face.
    const size_t lastFace = house.rfind("\nf ");
    EXPECT_TRUE(Throws([&] { LoadObj(house.substr(0, lastFace + 8), "junk.obj"); },
                       TextPart("Only triangular faces are supported. The face has 1 corners")));
    EXPECT_EQ(LoadObj(house.substr(0, lastFace + 1)).indices.size(), full - 6) << "all but the last quad";

    std::mt19937 random(20261214);
    for (size_t size : {1u, 7u, 64u, 1000u, 65536u}) {
        std::string bytes(size, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        check(bytes, "random bytes " + std::to_string(size));
        // The same with OBJ keywords at line starts, so the junk reaches the
        // number and index parsing.
        std::string lines;
        const char* keywords[] = {"v ", "vt ", "vn ", "f ", "g ", "usemtl ", "l ", "p "};
        for (size_t i = 0; i < bytes.size(); i += 9) {
            lines += keywords[random() % 8];
            lines += bytes.substr(i, 9);
            lines += '\n';
        }
        check(lines, "keyword lines " + std::to_string(size));
    }
}

}  // namespace
