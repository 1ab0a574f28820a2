// The effect's failure texts without the framework's record of where they
// were raised: the whole wrapper, one cut short by the host's message limit,
// wrappers inside the text, and texts that only look like one.

#include "EffectMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectMessageTest, ThrowSitesAreTakenOff) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"FrameDriver.cpp(85): Throw in function Plugin::Draw() with message \"Invalid vertex index in OBJ\" and code "
         "PF_Err_INTERNAL_STRUCT_DAMAGED",
         "Invalid vertex index in OBJ"},
        // Quotes inside the text stay.
        {"A.cpp(1): Throw in function f() with message \"cannot load \"x.obj\" yet\" and code 512",
         "cannot load \"x.obj\" yet"},
        // Cut short by the host: the end is missing.
        {"A.cpp(12): Throw in function nq::{anonymous}::Load() with message \"The model could not be rea",
         "The model could not be rea"},
        // A failure carried inside another's text.
        {"Fit.cpp(3): Throw in function Fit() with message \"Failed to load model \"m.obj\":ObjLoader.cpp(143): "
         "Throw in function {anonymous}::CheckText() with message \"Invalid vertex index\" and code "
         "PF_Err_INTERNAL_STRUCT_DAMAGED\" and code PF_Err_INTERNAL_STRUCT_DAMAGED",
         "Failed to load model \"m.obj\":Invalid vertex index"},
        // Function names with parentheses and templates of their own.
        {"B.cpp(7): Throw in function nq::Map<int>::operator()() with message \"bad key\" and code 513", "bad key"},
        // Texts that are no wrapper are shown as they are.
        {"Out of memory", "Out of memory"},
        {"(12): Throw in function f() with message \"x\"", "(12): Throw in function f() with message \"x\""},
        {"A.cpp(x): Throw in function f() with message \"x\"", "A.cpp(x): Throw in function f() with message \"x\""},
        {"said \" and code \" twice", "said \" and code \" twice"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nq::tool::WithoutThrowSites(c.message), c.shown) << c.message;
    }
}

}  // namespace
