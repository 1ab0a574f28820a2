// The same checks for every custom value type: JSON text back and forth,
// clones, and truncated JSON text, which must fail without reading past the
// text (each try gets its own exactly sized allocation for AddressSanitizer).

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <PluginBase/JsonText.h>

#include "CustomValueSamples.h"
#include "NestedJson.h"

namespace nq {
namespace {

using test::Nested;

template <typename Sample>
class CustomValueRoundTripTest : public ::testing::Test {};

TYPED_TEST_SUITE(CustomValueRoundTripTest, CustomValueSamples);

TYPED_TEST(CustomValueRoundTripTest, JSONRoundTripComparesEqual) {
    const auto sample = TypeParam::Sample();
    auto value = TypeParam::Default();
    ASSERT_FALSE(value.Equals(sample));
    const std::string text = sample.ToJSON();
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
    value.FromJSON(text);
    EXPECT_TRUE(value.Equals(sample));
    EXPECT_EQ(value.ToJSON(), text);

    std::string written(sample.ToJSONText(nullptr), '\0');
    EXPECT_EQ(sample.ToJSONText(written.data()), text.size());
    EXPECT_EQ(written, text);
    auto fromText = TypeParam::Default();
    fromText.FromJSONText(written.size(), written.data());
    EXPECT_TRUE(fromText.Equals(sample));
}

TYPED_TEST(CustomValueRoundTripTest, CloneIsAnIndependentEqualCopy) {
    auto sample = TypeParam::Sample();
    const CustomBase::Ptr clone = sample.Clone();
    EXPECT_EQ(clone->TypeName(), sample.TypeName());
    EXPECT_TRUE(clone->Equals(sample));
    EXPECT_TRUE(sample.Equals(*clone));
    EXPECT_EQ(clone->ToJSON(), sample.ToJSON());
    sample = TypeParam::Default();
    EXPECT_TRUE(clone->Equals(TypeParam::Sample()));
}

TYPED_TEST(CustomValueRoundTripTest, InterpolationAtZeroGivesTheFirstValue) {
    const auto a = TypeParam::Sample();
    const auto b = TypeParam::Default();
    const CustomBase::Ptr start = a.Interpolate(b, 0.0);
    EXPECT_EQ(start->TypeName(), a.TypeName());
    if constexpr (std::is_same_v<TypeParam, GradientColorSpaceSample>) {
        // The result holds both key sets; at 0 its effective keys are a's.
        const auto& s = dynamic_cast<const GradientColorSpace&>(*start);
        EXPECT_TRUE(s.GetInterpolationMode());
        auto resolvedStart = TypeParam::Default();
        resolvedStart.GetKeys() = s.GetResolvedKeys();
        auto resolvedA = TypeParam::Default();
        resolvedA.GetKeys() = a.GetResolvedKeys();
        EXPECT_TRUE(resolvedStart.Equals(resolvedA));
    } else if constexpr (std::is_same_v<TypeParam, GradientSample>) {
        // Interpolation drops the Oklab flag (and the selection).
        auto expected = a;
        expected.SetUseOklabInsteadOfLinear(false);
        EXPECT_TRUE(start->Equals(expected));
    } else {
        EXPECT_TRUE(start->Equals(a));
    }
}

TYPED_TEST(CustomValueRoundTripTest, EveryTruncatedJSONTextFails) {
    const std::string text = TypeParam::Sample().ToJSON();
    for (size_t length = 1; length < text.size(); ++length) {
        auto copy = std::make_unique<char[]>(length);
        std::memcpy(copy.get(), text.data(), length);
        auto value = TypeParam::Default();
        EXPECT_ANY_THROW(value.FromJSONText(length, copy.get())) << "length " << length;
    }
}

TYPED_TEST(CustomValueRoundTripTest, CorruptedJSONTextFailsOrReadsSafely) {
    // Replace each byte of a valid text by a quote, a digit or a NUL; every
    // outcome is either an exception or a value that writes valid JSON again.
    const std::string text = TypeParam::Sample().ToJSON();
    for (size_t i = 0; i < text.size(); ++i) {
        for (const char replacement : {'"', '9', '\0'}) {
            std::string corrupted = text;
            corrupted[i] = replacement;
            auto copy = std::make_unique<char[]>(corrupted.size());
            std::memcpy(copy.get(), corrupted.data(), corrupted.size());
            auto value = TypeParam::Default();
            try {
                value.FromJSONText(corrupted.size(), copy.get());
            } catch (const std::exception&) {
                continue;
            }
            auto again = TypeParam::Default();
            again.FromJSON(value.ToJSON());
            EXPECT_TRUE(again.Equals(value)) << corrupted;
        }
    }
}

// The member each type reads that may hold any JSON (the gradients'
// selection), or whose elements it reads one by one.
template <typename Sample>
std::string DeepMember() {
    if constexpr (std::is_same_v<Sample, RampSample>) {
        return "keys";
    } else if constexpr (std::is_same_v<Sample, VectorPathSample>) {
        return "paths";
    } else {
        return "interactInfo";
    }
}

TYPED_TEST(CustomValueRoundTripTest, DeeplyNestedJSONTextIsRefusedAsMalformed) {
    const std::string member = "{\"" + DeepMember<TypeParam>() + "\":";
    const std::string texts[] = {
        member + Nested(200000, "[", "]", "") + "}",
        member + Nested(200000, "{\"a\":", "}", "1") + "}",
        Nested(200000, "[", "]", ""),
        // One level past the limit: the object and 512 arrays.
        member + Nested(512, "[", "]", "") + "}",
    };
    for (const std::string& text : texts) {
        auto value = TypeParam::Sample();
        try {
            value.FromJSON(text);
            ADD_FAILURE() << "accepted " << text.substr(0, 40);
        } catch (const nlohmann::json::exception& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("JSON nested deeper than 512 levels")) << text.substr(0, 40);
        }
        // The value stays as it was (a path set is emptied first, as any
        // malformed text empties it).
        if constexpr (std::is_same_v<TypeParam, VectorPathSample>) {
            EXPECT_TRUE(value.Equals(TypeParam::Default()));
        } else {
            EXPECT_TRUE(value.Equals(TypeParam::Sample()));
            EXPECT_EQ(value.ToJSON(), TypeParam::Sample().ToJSON());
        }
    }
}

TYPED_TEST(CustomValueRoundTripTest, MembersItDoesNotReadMayNestToTheLimit) {
    // The value's own text with a member it does not read in front, nested
    // so that the document has `levels` levels.
    const std::string own = TypeParam::Sample().ToJSON();
    const auto withExtra = [&](size_t levels) {
        return "{\"zz\":" + Nested(levels - 1, "[", "]", "") + "," + own.substr(1);
    };
    auto value = TypeParam::Default();
    value.FromJSON(withExtra(512));
    EXPECT_TRUE(value.Equals(TypeParam::Sample()));
    EXPECT_THROW(value.FromJSON(withExtra(513)), JsonDepthError);
}

}  // namespace
}  // namespace nq
