/*
 * Checks the glm conversions in GlmJson.h and the Euler rotation builder. Vectors and mat4 are
 * written as flat arrays of their floats. Reading takes an array of numbers or booleans and fails
 * with nlohmann's own exceptions on anything else. The rotation tests apply each matrix to axis
 * vectors with w set to 0 and compare within 1e-6. This fixes both the handedness and the order of
 * the three turns.
 */
#include <PluginBase/Misc/EulerRotation.h>
#include <PluginBase/Misc/GlmJson.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(VectorJson, VectorsAreArraysOfTheirComponents) {
    EXPECT_EQ(json(glm::vec2(1.5f, -2.0f)).dump(), "[1.5,-2.0]");
    EXPECT_EQ(json(glm::vec3(1.0f, 2.0f, 3.0f)).dump(), "[1.0,2.0,3.0]");
    EXPECT_EQ(json(glm::vec4(1.0f, 2.0f, 3.0f, 4.0f)).dump(), "[1.0,2.0,3.0,4.0]");
    // Floats are widened: 0.1f keeps its float value, not the double 0.1.
    EXPECT_EQ(json(glm::vec2(0.1f, 0.0f))[0].get<double>(), static_cast<double>(0.1f));
    EXPECT_TRUE(json(glm::vec2(0.1f, 0.0f))[0].is_number_float());
}

// glm stores a matrix by columns, so the flat array is column-major. A translation therefore lands
// in entries 12 to 14, and entry 15 stays 1; a row-major layout would put the 5 at index 3.
TEST(VectorJson, Mat4IsTheFlatColumnMajorArray) {
    EXPECT_EQ(json(glm::mat4(1.0f)), json::parse("[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]"));
    const json translated = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 6.0f, 7.0f));
    ASSERT_EQ(translated.size(), 16u);
    EXPECT_EQ(translated[12], 5.0);
    EXPECT_EQ(translated[13], 6.0);
    EXPECT_EQ(translated[14], 7.0);
    EXPECT_EQ(translated[15], 1.0);
}

TEST(VectorJson, ReadsBooleansAndEveryNumberKind) {
    // Booleans are read as numbers: true gives 1 and false gives 0.
    EXPECT_EQ(json::parse("[true, 2]").get<glm::vec2>(), glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(json::parse("[false, -3, 4.5]").get<glm::vec3>(), glm::vec3(0.0f, -3.0f, 4.5f));
    // 18446744073709551615 is the largest unsigned 64-bit value, which nlohmann keeps as an
    // unsigned number. Reading must therefore accept that number kind as well, and the float
    // rounds it to 2 to the 64th.
    EXPECT_EQ(json::parse("[18446744073709551615, 0]").get<glm::vec2>().x, 18446744073709551615.0f);
    // Elements after the vector's components are ignored.
    EXPECT_EQ(json::parse("[1, 2, 3]").get<glm::vec2>(), glm::vec2(1.0f, 2.0f));
}

// Each case gives a text that nlohmann's type_error must contain. A non-number element fails on
// that element's type, and a non-array value fails at the first indexed access.
TEST(VectorJson, ReadingFailsWithTheLibraryErrors) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"(["a", 2])", "type must be number, but is string"},
        {R"([1, null])", "type must be number, but is null"},
        {R"([[1], 2])", "type must be number, but is array"},
        {R"(5)", "cannot use operator[] with a numeric argument with number"},
        {R"({"x": 1})", "cannot use operator[] with a numeric argument with object"},
        {R"("xy")", "cannot use operator[] with a numeric argument with string"},
    };
    for (const auto& c : cases) {
        try {
            (void)json::parse(c.text).get<glm::vec2>();
            // This line is reached only when the read did not throw, so a read that quietly
            // succeeds fails the test.
            ADD_FAILURE() << c.text;
        } catch (const json::type_error& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.error)) << c.text;
        }
    }
}

TEST(VectorJson, ShortArraysFailInsteadOfReadingPastTheEnd) {
    // Every array shorter than the vector's component count, including an empty one, must throw
    // out_of_range rather than read a missing element.
    for (const char* text : {"[]", "[1]", "[1, 2]"}) {
        EXPECT_THROW((void)json::parse(text).get<glm::vec3>(), json::out_of_range) << text;
    }
    EXPECT_THROW((void)json::parse("[1]").get<glm::vec2>(), json::out_of_range);
}

// The vector is given w = 0, so only the rotation part of m acts on it and any translation is
// ignored.
glm::vec3 Apply(const glm::mat4& m, const glm::vec3& v) { return glm::vec3(m * glm::vec4(v, 0.0f)); }

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
    }
}

// Quarter turns are counterclockwise seen from the positive axis. About z, x goes to y; about x, y
// goes to z; about y, z goes to x.
TEST(MakeRotationXYZ, TurnsRightHandedAboutEachAxis) {
    const float quarter = glm::half_pi<float>();
    ExpectNear(Apply(nq::MakeRotationXYZ({0.0f, 0.0f, quarter}), {1, 0, 0}), {0, 1, 0});
    ExpectNear(Apply(nq::MakeRotationXYZ({quarter, 0.0f, 0.0f}), {0, 1, 0}), {0, 0, 1});
    ExpectNear(Apply(nq::MakeRotationXYZ({0.0f, quarter, 0.0f}), {0, 0, 1}), {1, 0, 0});
    EXPECT_EQ(nq::MakeRotationXYZ({0.0f, 0.0f, 0.0f}), glm::mat4(1.0f));
}

TEST(MakeRotationXYZ, TurnsAboutZFirstThenYThenX) {
    const float quarter = glm::half_pi<float>();
    // z first: x axis -> y axis; then about x: y axis -> z axis.
    ExpectNear(Apply(nq::MakeRotationXYZ({quarter, 0.0f, quarter}), {1, 0, 0}), {0, 0, 1});
    // The other order would give the y axis.
    const glm::mat4 zThenXReversed = glm::rotate(glm::mat4(1.0f), quarter, {0, 0, 1}) *
                                     glm::rotate(glm::mat4(1.0f), quarter, {1, 0, 0});
    // In this product the x turn acts first and leaves the x axis unchanged; the z turn then sends
    // it to y. That differs from MakeRotationXYZ's z axis result above.
    ExpectNear(Apply(zThenXReversed, {1, 0, 0}), {0, 1, 0});
}

}  // namespace
