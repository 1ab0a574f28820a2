/*
 * Tests Ramp, a curve of float keys: sampling under each interpolation, equality, interpolation
 * between ramps, and its binary record and JSON forms, including truncated, corrupted and
 * malformed input. A parameterised suite samples the curve case by case and turns each case name
 * into a test name. Record builds binary records from 32-bit words, so corrupted inputs can be
 * written field by field.
 */
#include "ExpectThrow.h"
#include <PluginBase/Ramp.h>

#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Gradient.h>

namespace nq {
namespace {

using ::testing::HasSubstr;

// Starts from the default two keys and replaces them, so an empty list gives a ramp with no keys.
Ramp MakeRamp(int interpolation, std::initializer_list<std::pair<const float, float>> keys) {
    Ramp ramp(0, 1.0f, 1.0f);
    ramp.SetInterpolation(interpolation);
    ramp.GetKeys() = Ramp::Keys(keys);
    return ramp;
}

struct SampleCase {
    const char* name;
    int interpolation;
    Ramp::Keys keys;
    float x;
    float expected;
    float tolerance;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.name;
}

class RampSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(RampSampleTest, SamplesTheCurve) {
    const SampleCase& c = GetParam();
    Ramp ramp(0, 1.0f, 1.0f);
    ramp.SetInterpolation(c.interpolation);
    ramp.GetKeys() = c.keys;
    // A tolerance of zero marks a value that must come out exact.
    EXPECT_NEAR(ramp.GetValue(c.x), c.expected, c.tolerance) << c.name << " at " << c.x;
}

// Linear from (0.2, 0.5) to (1, 1) at 0.6: t = 0.4 / 0.8 = 0.5, so 0.75. The eased quarter
// 0.14644661 equals (1 - cos(pi/4)) / 2. With the first segment's handles, y at s = 0.5 is (3 *
// 0.3 + 3 * 1 + 1) / 8 = 0.6125 and x is (3 * 0.15 + 3 * 0.35 + 0.5) / 8 = 0.25. Constant holds
// the left key's value until the last key. Results are clamped to [0, 1], and both no keys and
// interpolation 7 give 1.0.
INSTANTIATE_TEST_SUITE_P(
    Worked, RampSampleTest,
    ::testing::Values(
        SampleCase{"no keys", 1, {}, 0.3f, 1.0f, 0.0f},
        SampleCase{"linear before first key", 1, {{0.2f, 0.5f}, {1.0f, 1.0f}}, 0.0f, 0.5f, 0.0f},
        SampleCase{"linear middle", 1, {{0.2f, 0.5f}, {1.0f, 1.0f}}, 0.6f, 0.75f, 1e-6f},
        SampleCase{"linear end", 1, {{0.2f, 0.5f}, {1.0f, 1.0f}}, 1.0f, 1.0f, 0.0f},
        SampleCase{"eased quarter", 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.25f, 0.14644661f, 1e-6f},
        SampleCase{"eased half", 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.5f, 0.5f, 1e-6f},
        SampleCase{"constant middle", 2, {{0.0f, 0.2f}, {1.0f, 0.8f}}, 0.5f, 0.2f, 0.0f},
        SampleCase{"constant at last key", 2, {{0.0f, 0.2f}, {1.0f, 0.8f}}, 1.0f, 0.8f, 0.0f},
        // The first segment's handles are (0.15, 0.3) and (0.35, 1); the
        // curve's x at s = 0.5 is exactly 0.25.
        SampleCase{"bezier peak left", 3, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 0.25f, 0.6125f, 1e-6f},
        SampleCase{"bezier peak right", 3, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 0.75f, 0.6125f, 1e-6f},
        SampleCase{"bezier peak top", 3, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 0.5f, 1.0f, 0.0f},
        // Handles (0.3, 0.3) and (0.7, 0.7): the line y = x within the search.
        SampleCase{"bezier line 0.1", 3, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.1f, 0.1f, 0.001f},
        SampleCase{"bezier line 0.37", 3, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.37f, 0.37f, 0.001f},
        SampleCase{"bezier line 0.8123", 3, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.8123f, 0.8123f, 0.001f},
        SampleCase{"clamped above", 1, {{0.0f, 1.5f}, {1.0f, 1.5f}}, 0.5f, 1.0f, 0.0f},
        SampleCase{"clamped below", 1, {{0.0f, -0.2f}, {1.0f, -0.2f}}, 0.5f, 0.0f, 0.0f},
        SampleCase{"unknown interpolation", 7, {{0.0f, 0.2f}, {1.0f, 0.3f}}, 0.5f, 1.0f, 0.0f}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so every other character of the
        // case name becomes '_'.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// Here type 1 starts linear and types 0 and 5 start eased; the two values become keys at 0 and 1.
TEST(RampTest, ConstructorPicksInterpolationByType) {
    EXPECT_EQ(Ramp(0, 0.0f, 1.0f).GetInterpolation(), Ramp::kInterpolationEased);
    EXPECT_EQ(Ramp(1, 0.0f, 1.0f).GetInterpolation(), Ramp::kInterpolationLinear);
    EXPECT_EQ(Ramp(5, 0.0f, 1.0f).GetInterpolation(), Ramp::kInterpolationEased);
    const Ramp ramp(5, 0.25f, 0.75f);
    EXPECT_EQ(ramp.GetType(), 5);
    EXPECT_EQ(ramp.GetKeys(), (Ramp::Keys{{0.0f, 0.25f}, {1.0f, 0.75f}}));
    EXPECT_EQ(ramp.TypeName(), "Ramp");
}

// Values may differ by 5e-6 but not by 2e-5. Positions must match exactly, and interpolation, key
// count and type all take part in the comparison.
TEST(RampTest, EqualityUsesAbsoluteToleranceOnValuesAndExactPositions) {
    const Ramp a = MakeRamp(1, {{0.0f, 0.5f}, {0.5f, 0.25f}});
    EXPECT_TRUE(a.Equals(MakeRamp(1, {{0.0f, 0.500005f}, {0.5f, 0.25f}})));
    EXPECT_FALSE(a.Equals(MakeRamp(1, {{0.0f, 0.50002f}, {0.5f, 0.25f}})));
    EXPECT_FALSE(a.Equals(MakeRamp(1, {{0.0f, 0.5f}, {0.5000001f, 0.25f}})));
    EXPECT_FALSE(a.Equals(MakeRamp(2, {{0.0f, 0.5f}, {0.5f, 0.25f}})));
    EXPECT_FALSE(a.Equals(MakeRamp(1, {{0.0f, 0.5f}})));
    Ramp otherType = a;
    otherType.SetType(1);
    EXPECT_FALSE(a.Equals(otherType));
}

TEST(RampTest, OtherValueTypesRaiseBadCast) {
    const Ramp ramp(0, 1.0f, 1.0f);
    const Gradient gradient(3, glm::vec3(1.0f), glm::vec3(1.0f));
    // Mixing value types throws std::bad_cast from both Equals and Interpolate.
    EXPECT_THROW((void)ramp.Equals(gradient), std::bad_cast);
    EXPECT_THROW((void)ramp.Interpolate(gradient, 0.5), std::bad_cast);
}

TEST(RampTest, InterpolatePairsKeysByIndex) {
    const Ramp a = MakeRamp(3, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    const Ramp b = MakeRamp(1, {{0.0f, 1.0f}});
    // (0, 0) with (0, 1) gives (0, 0.5), and (1, 1) with (0, 1) gives (0.5, 1). The interpolation,
    // 3, comes from a.
    const auto result = a.Interpolate(b, 0.5);
    const auto& ramp = dynamic_cast<const Ramp&>(*result);
    // The second key of a pairs with b's only key.
    EXPECT_EQ(ramp.GetKeys(), (Ramp::Keys{{0.0f, 0.5f}, {0.5f, 1.0f}}));
    EXPECT_EQ(ramp.GetInterpolation(), 3);
}

TEST(RampTest, InterpolateCountsMissingKeysAsOne) {
    Ramp empty = MakeRamp(0, {});
    const Ramp b = MakeRamp(0, {{0.0f, 0.0f}, {1.0f, 0.5f}});
    // A missing key counts as value 1 at its partner's position. From empty toward b at t = 0.25:
    // 0.75 * 1 + 0.25 * 0 = 0.75 and 0.75 * 1 + 0.25 * 0.5 = 0.875. b toward empty at t = 0.75
    // gives the same keys, and two empty ramps give none.
    const auto forward = empty.Interpolate(b, 0.25);
    EXPECT_EQ(dynamic_cast<const Ramp&>(*forward).GetKeys(), (Ramp::Keys{{0.0f, 0.75f}, {1.0f, 0.875f}}));
    const auto backward = b.Interpolate(empty, 0.75);
    EXPECT_EQ(dynamic_cast<const Ramp&>(*backward).GetKeys(), (Ramp::Keys{{0.0f, 0.75f}, {1.0f, 0.875f}}));
    EXPECT_TRUE(dynamic_cast<const Ramp&>(*empty.Interpolate(empty, 0.5)).GetKeys().empty());
}

TEST(RampTest, InterpolateKeysMergesEqualPositionsAndTakesFirstType) {
    const Ramp a = MakeRamp(2, {{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 0.4f}});
    Ramp b = MakeRamp(1, {{0.0f, 1.0f}});
    b.SetType(4);
    Ramp target(9, 0.0f, 0.0f);
    // All three of a's keys pair with b's only key. Type 0 and interpolation 2 come from a, while
    // b's type 4 and the target's own type 9 are dropped.
    target.InterpolateKeys(1.0, a, b);
    // At t = 1 every pair lands on b's key at 0: one key, the last y wins.
    EXPECT_EQ(target.GetKeys(), (Ramp::Keys{{0.0f, 1.0f}}));
    EXPECT_EQ(target.GetType(), 0);
    EXPECT_EQ(target.GetInterpolation(), 2);
    // A NaN factor throws Exception.
    EXPECT_THROW(target.InterpolateKeys(std::nan(""), a, b), Exception);
}

TEST(RampTest, DefaultRecordByteForByte) {
    const Ramp ramp(0, 1.0f, 1.0f);
    // ToBin(nullptr) only reports the size: three 4-byte header fields (type, interpolation,
    // count) plus two keys of two 4-byte floats, 12 + 2 * 8 = 28.
    ASSERT_EQ(ramp.ToBin(nullptr), 28u);
    // The buffer is filled beforehand, so the comparison proves that ToBin writes all 28 bytes.
    std::vector<uint8_t> bytes(28, 0xCD);
    EXPECT_EQ(ramp.ToBin(bytes.data()), 28u);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00,  // type 0
        0x00, 0x00, 0x00, 0x00,  // interpolation 0
        0x02, 0x00, 0x00, 0x00,  // two keys
        0x00, 0x00, 0x00, 0x00,  // x 0.0f
        0x00, 0x00, 0x80, 0x3F,  // y 1.0f
        0x00, 0x00, 0x80, 0x3F,  // x 1.0f
        0x00, 0x00, 0x80, 0x3F,  // y 1.0f
    };
    EXPECT_EQ(bytes, expected);
}

TEST(RampTest, RecordOfMixedValuesByteForByte) {
    Ramp ramp = MakeRamp(3, {{0.5f, -2.0f}, {0.25f, 0.75f}});
    ramp.SetType(-2);
    // The buffer is sized from ToBin(nullptr) before writing. Reading the record back restores the
    // negative type, the interpolation and the keys.
    std::vector<uint8_t> bytes(ramp.ToBin(nullptr));
    ramp.ToBin(bytes.data());
    const std::vector<uint8_t> expected = {
        0xFE, 0xFF, 0xFF, 0xFF,  // type -2
        0x03, 0x00, 0x00, 0x00,  // Bezier
        0x02, 0x00, 0x00, 0x00,  // two keys, ascending
        0x00, 0x00, 0x80, 0x3E,  // x 0.25f
        0x00, 0x00, 0x40, 0x3F,  // y 0.75f
        0x00, 0x00, 0x00, 0x3F,  // x 0.5f
        0x00, 0x00, 0x00, 0xC0,  // y -2.0f
    };
    EXPECT_EQ(bytes, expected);
    Ramp back(0, 0.0f, 0.0f);
    back.FromBin(bytes.size(), bytes.data());
    EXPECT_EQ(back.GetType(), -2);
    EXPECT_EQ(back.GetInterpolation(), 3);
    EXPECT_EQ(back.GetKeys(), ramp.GetKeys());
}

// Packs each word least significant byte first, so tests can write records as 32-bit fields.
std::vector<uint8_t> Record(std::vector<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
        }
    }
    return bytes;
}

TEST(RampTest, RecordEdgeCases) {
    Ramp ramp(0, 1.0f, 1.0f);
    // Count -1: no keys.
    auto bytes = Record({1, 2, 0xFFFFFFFFu});
    ramp.FromBin(bytes.size(), bytes.data());
    EXPECT_EQ(ramp.GetType(), 1);
    EXPECT_EQ(ramp.GetInterpolation(), 2);
    EXPECT_TRUE(ramp.GetKeys().empty());
    // Two keys at x = 0.5: the second y wins; trailing bytes are ignored.
    bytes = Record({0, 1, 2, 0x3F000000u, 0x3DCCCCCDu, 0x3F000000u, 0x3F666666u, 0xDEADBEEFu});
    ramp.FromBin(bytes.size(), bytes.data());
    EXPECT_EQ(ramp.GetKeys(), (Ramp::Keys{{0.5f, 0.9f}}));
}

TEST(RampTest, ShortRecordFailsAndLeavesTheRampAsItWas) {
    // A default 28-byte record read as 27 bytes lacks the last byte of key 1's value. The error
    // names the length and the key, and carries kErrInternalStructDamaged.
    std::vector<uint8_t> bytes(28);
    Ramp(0, 1.0f, 1.0f).ToBin(bytes.data());
    Ramp ramp(1, 0.3f, 0.3f);
    const Ramp before = ramp;
    EXPECT_TRUE(nq::test::Throws([&] { ramp.FromBin(27, bytes.data()); },
                                 "Failed to deserialize a ramp: its 27 bytes end before the value of key 1",
                                 kErrInternalStructDamaged))
        << "a 27-byte record";
    // The failed read leaves type, interpolation and keys untouched.
    EXPECT_EQ(ramp.GetType(), 1);
    EXPECT_EQ(ramp.GetInterpolation(), before.GetInterpolation());
    EXPECT_EQ(ramp.GetKeys(), before.GetKeys());
}

// Every truncation of a valid record fails cleanly; each try reads from its
// own exactly sized allocation so AddressSanitizer sees any overread.
TEST(RampTest, EveryTruncationFails) {
    // Four keys make 12 + 4 * 8 = 44 bytes, so every size from 0 through 43 is tried.
    const Ramp source = MakeRamp(3, {{0.0f, 0.1f}, {0.3f, 0.9f}, {0.6f, 0.2f}, {1.0f, 0.7f}});
    std::vector<uint8_t> full(source.ToBin(nullptr));
    source.ToBin(full.data());
    for (size_t size = 0; size < full.size(); ++size) {
        auto copy = std::make_unique<uint8_t[]>(size);
        std::memcpy(copy.get(), full.data(), size);
        Ramp ramp(0, 1.0f, 1.0f);
        EXPECT_TRUE(nq::test::Throws([&] { ramp.FromBin(size, copy.get()); }, nq::test::TextPart("Failed to deserialize a ramp")))
            << "record of " << size << " bytes";
    }
    // The full record still reads back equal to the source.
    Ramp ramp(0, 1.0f, 1.0f);
    ramp.FromBin(full.size(), full.data());
    EXPECT_TRUE(ramp.Equals(source));
}

// Counts that claim more keys than the record holds, and positions that
// cannot be ordered, fail without reading past the record.
TEST(RampTest, CorruptedRecordsFail) {
    // The first record claims far more keys than its single key's bytes, and the second claims
    // three keys but holds two.
    const std::vector<std::vector<uint8_t>> records = {
        Record({0, 0, 0x7FFFFFFFu, 0, 0}),
        Record({0, 0, 3, 0, 0, 0x3F800000u, 0}),
        Record({0, 0, 1, 0x7FC00000u, 0}),  // NaN position
        Record({0, 0, 1, 0x7F800000u, 0}),  // infinite position
        Record({0, 0, 1, 0xFF800000u, 0}),
    };
    for (size_t i = 0; i < records.size(); ++i) {
        auto copy = std::make_unique<uint8_t[]>(records[i].size());
        std::memcpy(copy.get(), records[i].data(), records[i].size());
        Ramp ramp(0, 1.0f, 1.0f);
        EXPECT_THROW(ramp.FromBin(records[i].size(), copy.get()), Exception) << "record " << i;
    }
    Ramp ramp(0, 1.0f, 1.0f);
    // A null data pointer with a nonzero size also throws.
    EXPECT_THROW(ramp.FromBin(28, nullptr), Exception);
}

TEST(RampTest, JSONForm) {
    // Keys are written as [x, y] pairs, and the fields come out in alphabetical order.
    EXPECT_EQ(Ramp(0, 1.0f, 1.0f).ToJSON(), R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})");
    EXPECT_EQ(MakeRamp(1, {{0.1f, 0.5f}}).ToJSON(), R"({"interpolation":1,"keys":[[0.10000000149011612,0.5]],"type":0})");
}

TEST(RampTest, FromJSONReadsLeniently) {
    Ramp ramp(0, 1.0f, 1.0f);
    // Interpolation 1.9 reads as 1.
    ramp.FromJSON(R"({"type": 1, "interpolation": 1.9, "keys": []})");
    EXPECT_EQ(ramp.GetType(), 1);
    EXPECT_EQ(ramp.GetInterpolation(), 1);
    EXPECT_TRUE(ramp.GetKeys().empty());

    // Of the two keys at position 0.5 the first y, 0.1, is kept, unlike FromBin, where the second
    // wins. A true position reads as 1.0.
    ramp.FromJSON(R"({"type":0,"interpolation":2,"keys":[[0.5,0.1],[0.5,0.9],[true,0.25]]})");
    EXPECT_EQ(ramp.GetKeys(), (Ramp::Keys{{0.5f, 0.1f}, {1.0f, 0.25f}}));

    ramp.FromJSON("");
    EXPECT_TRUE(ramp.Equals(Ramp(0, 1.0f, 1.0f)));
    EXPECT_EQ(ramp.GetType(), 0);
}

struct JSONFailure {
    const char* text;
    const char* error;
};

TEST(RampTest, MalformedJSONFailsWithItsText) {
    // Each text must throw with the fragment. A trailing comment is rejected, a top-level array
    // reads type as null, and numbers outside the 32-bit integer or float range are reported
    // rather than narrowed.
    const JSONFailure cases[] = {
        {"{", "parse error"},
        {R"({"type":0,"interpolation":0,"keys":[]} // note)", "parse error"},
        {R"({"interpolation":0,"keys":[]})", "type must be number, but is null"},
        {R"({"type":"a","interpolation":0,"keys":[]})", "type must be number, but is string"},
        {R"({"type":0,"keys":[]})", "type must be number, but is null"},
        {R"({"type":0,"interpolation":0})", "type must be array, but is null"},
        {R"({"type":0,"interpolation":0,"keys":{}})", "type must be array, but is object"},
        {R"({"type":0,"interpolation":0,"keys":[5]})", "type must be array, but is number"},
        {R"({"type":0,"interpolation":0,"keys":[[0.5]]})", "array index 1 is out of range"},
        {R"({"type":0,"interpolation":0,"keys":[["a",1]]})", "type must be number, but is string"},
        {"[1,2]", "type must be number, but is null"},
        {R"({"type":1e10,"interpolation":0,"keys":[]})", "does not fit a 32-bit integer"},
        {R"({"type":0,"interpolation":0,"keys":[[1e300,1]]})", "does not fit a 32-bit float"},
    };
    for (const auto& c : cases) {
        Ramp ramp(0, 1.0f, 1.0f);
        try {
            ramp.FromJSON(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.text;
        }
    }
}

TEST(RampTest, FailureInKeysLeavesTheRampAsItWas) {
    Ramp ramp(0, 0.3f, 0.6f);
    const int interpolation = ramp.GetInterpolation();
    // The type and interpolation in the same text are not applied when a key fails, so the keys
    // remain the constructor's (0, 0.3) and (1, 0.6).
    EXPECT_THROW(ramp.FromJSON(R"({"type":4,"interpolation":2,"keys":[[0.5]]})"), nlohmann::json::out_of_range);
    EXPECT_EQ(ramp.GetType(), 0);
    EXPECT_EQ(ramp.GetInterpolation(), interpolation);
    EXPECT_EQ(ramp.GetKeys(), (Ramp::Keys{{0.0f, 0.3f}, {1.0f, 0.6f}}));
}

}  // namespace
}  // namespace nq
