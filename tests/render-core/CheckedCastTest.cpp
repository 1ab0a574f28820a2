/*
 * Checks the NQ_CHECKED_CAST macros, which turn a DescriptorRange reference or pointer into a
 * derived backend type. When the object is of another type or is null, they throw a message with
 * the expression text, both type names and the call site.
 */
#include <PluginBase/Render/CheckedCast.h>

#include <string>

#include <gtest/gtest.h>

#include <PluginBase/Render/DescriptorHeap.h>

#include "ExpectThrow.h"

namespace nq::render {
namespace {

class RangeA : public DescriptorRange {
public:
    // kTypeName supplies the target name "RangeA" that appears in the failure message.
    static constexpr std::string_view kTypeName = "RangeA";
    // The value 7 lets CastSite confirm that the returned reference reaches the real RangeA
    // member.
    int mValue = 7;
};

class RangeB : public DescriptorRange {};

const char* CastSite(DescriptorRange* range) {
    // The third argument is the text reported in place of the cast expression.
    auto& a = NQ_CHECKED_CAST_NAMED(RangeA, range, "*desc.mRange");
    return a.mValue == 7 ? "ok" : "wrong";
}

TEST(CheckedCast, ReturnsTheBackendObject) {
    RangeA a;
    DescriptorRange& range = a;
    EXPECT_EQ(&NQ_CHECKED_CAST(RangeA, range), &a);
    EXPECT_STREQ(CastSite(&a), "ok");
    const DescriptorRange& constRange = a;
    // A const source gives a const result that refers to the same object.
    const RangeA& constA = NQ_CHECKED_CAST(RangeA, constRange);
    EXPECT_EQ(&constA, &a);
}

TEST(CheckedCast, ForeignAndMissingObjectsFailAlike) {
    RangeB b;
    const std::string message = "Failed to convert \"*desc.mRange\" of type \"DescriptorRange\" to type \"RangeA\".";
    EXPECT_TRUE(nq::test::Throws([&] { CastSite(&b); }, message));
    // A null pointer must produce exactly the same message as an object of the wrong type.
    EXPECT_TRUE(nq::test::Throws([&] { CastSite(nullptr); }, message));
}

TEST(CheckedCast, ReportsTheCallSite) {
    RangeB b;
    // The message carries the source file name followed by "(", and in a separate part the
    // enclosing function.
    EXPECT_TRUE(nq::test::Throws([&] { CastSite(&b); }, nq::test::TextPart("CheckedCastTest.cpp(")));
    EXPECT_TRUE(nq::test::Throws([&] { CastSite(&b); }, nq::test::TextPart("Throw in function nq::render::{anonymous}::CastSite()")));
}

}  // namespace
}  // namespace nq::render
