/*
 * Tests the script context's vector and matrix types, its native reading and writing of matrices
 * on the value stack, how script and compile failures become C++ exceptions, and how a parameter
 * value getter is bound into script. Each test runs script through the Eval and EvalJSON helpers
 * or through Protected, and reads any result the protected call leaves on the stack. After a
 * failure the tests check that the stack top is back at zero and that the same context still runs
 * code. Matrix results are compared as 16 numbers in glm's memory order, column by column.
 */
#include "ScriptTestUtil.h"
#include "TestGetter.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextFileLoader.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using nqtest::Eval;
using nqtest::EvalJSON;

class ScriptContextTest : public ::testing::Test {
protected:
    // Must stay declared before mContext: members are built in declaration order, and mContext is
    // given this loader's address.
    nq::TextFileLoader mFiles;
    nq::JSContext mContext{&mFiles};
};

// Flattens the matrix in memory order, column by column, so elements 12 to 14 hold a translation's
// x, y and z.
json Floats(const glm::mat4& matrix) {
    json values = json::array();
    for (int i = 0; i < 16; ++i) {
        // Widening float to double keeps the exact float value, so results stored as floats
        // compare without rounding.
        values.push_back(static_cast<double>((&matrix[0][0])[i]));
    }
    return values;
}

// ASSERT macros return from the enclosing function, which is why this helper returns void. A
// non-array or wrongly sized result stops here before any indexing.
void ExpectMatrixNear(const json& actual, const glm::mat4& expected, const std::string& name) {
    ASSERT_TRUE(actual.is_array()) << name << ": " << actual.dump();
    ASSERT_EQ(actual.size(), 16u) << name;
    const json wanted = Floats(expected);
    for (size_t i = 0; i < 16; ++i) {
        // The 1e-6 tolerance absorbs float rounding differences between the script's matrix math
        // and glm's.
        EXPECT_NEAR(actual[i].get<double>(), wanted[i].get<double>(), 1e-6) << name << " element " << i;
    }
}

TEST_F(ScriptContextTest, VectorsStoreFloatsAndRefuseWrongUse) {
    // A vec3 built with two arguments keeps x and y, and its missing z reads as NaN.
    EXPECT_EQ(EvalJSON(mContext, "var v = new vec3(1, 2); [v.x, v.y, isNaN(v.z)]"), json({1, 2, true}));
    // Calling the constructor without new is refused with a TypeError.
    EXPECT_EQ(EvalJSON(mContext, "try { vec3(1, 2, 3); 'no error' } catch (e) { e.name }"), "TypeError");
    const json v = EvalJSON(mContext, "new vec2(0.1, 0)");
    ASSERT_EQ(v.size(), 2u);
    // Components are stored as 32-bit floats, so 0.1 reads back as the nearest float value,
    // 0.10000000149011612, not as 0.1.
    EXPECT_EQ(v[0].get<double>(), static_cast<double>(0.1f));
    EXPECT_EQ(v[0].get<double>(), 0.10000000149011612);
    // Assigning a string to a component is refused, while the numeric assignment in the next check
    // is accepted.
    EXPECT_EQ(EvalJSON(mContext, "var w = new vec4(1, 2, 3, 4); try { w.z = 'a'; 'no error' } catch (e) { e.name }"),
              "TypeError");
    EXPECT_EQ(EvalJSON(mContext, "var u = new vec4(1, 2, 3, 4); u.w = 2; u"), json({1, 2, 3, 2}));
    EXPECT_EQ(EvalJSON(mContext, "[new vec2(1, 2).length(), new vec3(1, 2, 3).length(), new vec4(1, 2, 3, 4).length(), "
                                 "new mat4x4().length()]"),
              json({2, 3, 4, 16}));
    // Components are not own enumerable properties, yet JSON encoding still gives the component
    // array.
    EXPECT_EQ(EvalJSON(mContext, "Object.keys(new vec3(1, 2, 3)).length"), 0);
    // Methods used on an object of another class fail in the script, never
    // touching memory outside a buffer.
    EXPECT_EQ(EvalJSON(mContext, "try { vec4.prototype.toJSON.call(new vec2(1, 2)); 'no error' } catch (e) { e.name }"),
              "TypeError");
    // A vec2 passed where a matrix is expected is refused in the same way.
    EXPECT_EQ(EvalJSON(mContext, "try { new mat4x4().setMul(new vec2(1, 2), new mat4x4()); 'no error' } catch (e) { e.name }"),
              "TypeError");
}

TEST_F(ScriptContextTest, MatricesMatchGlm) {
    const glm::mat4 identity(1.0f);
    struct Case {
        const char* script;
        glm::mat4 expected;
    };
    // Each script runs on its own. Methods such as rotateX, translate and scale multiply on the
    // right, as glm::rotate, glm::translate and glm::scale do, so applying translate and then
    // rotateX matches rotate(translate(I)).
    const Case cases[] = {
        {"new mat4x4()", glm::mat4(0.0f)},
        {"mat4x4.makeIdentity()", identity},
        {"mat4x4.makeScale(2, 3, 4)", glm::scale(identity, {2.0f, 3.0f, 4.0f})},
        {"mat4x4.makeRotateX(0.5)", glm::rotate(identity, 0.5f, {1.0f, 0.0f, 0.0f})},
        {"mat4x4.makeRotateY(0.5)", glm::rotate(identity, 0.5f, {0.0f, 1.0f, 0.0f})},
        {"mat4x4.makeRotateZ(0.5)", glm::rotate(identity, 0.5f, {0.0f, 0.0f, 1.0f})},
        {"mat4x4.makeTranslate(1, 2, 3)", glm::translate(identity, {1.0f, 2.0f, 3.0f})},
        {"var m = mat4x4.makeTranslate(1, 0, 0); m.rotateX(0.7); m",
         glm::rotate(glm::translate(identity, {1.0f, 0.0f, 0.0f}), 0.7f, {1.0f, 0.0f, 0.0f})},
        {"var m = mat4x4.makeIdentity(); m.rotateZ(0.3); m", glm::rotate(identity, 0.3f, {0.0f, 0.0f, 1.0f})},
        {"var m = new mat4x4(); m.setMul(mat4x4.makeTranslate(1, 2, 3), mat4x4.makeScale(2, 2, 2)); m",
         glm::translate(identity, {1.0f, 2.0f, 3.0f}) * glm::scale(identity, {2.0f, 2.0f, 2.0f})},
        {"var m = mat4x4.makeRotateY(0.4); m.mulBy(mat4x4.makeTranslate(0, 1, 0)); m",
         glm::rotate(identity, 0.4f, {0.0f, 1.0f, 0.0f}) * glm::translate(identity, {0.0f, 1.0f, 0.0f})},
        {"var m = mat4x4.makeScale(1, 2, 3); m.translate(4, 5, 6); m.scale(2, 2, 2); m",
         glm::scale(glm::translate(glm::scale(identity, {1.0f, 2.0f, 3.0f}), {4.0f, 5.0f, 6.0f}), {2.0f, 2.0f, 2.0f})},
        {"var a = mat4x4.makeTranslate(1, 2, 3); var b = a.makeCopy(); a.setIdentity(); b",
         glm::translate(identity, {1.0f, 2.0f, 3.0f})},
        {"var m = mat4x4.makeScale(3, 3, 3); m.setIdentity(); m", identity},
    };
    for (const auto& c : cases) {
        ExpectMatrixNear(EvalJSON(mContext, c.script), c.expected, c.script);
    }
    const json translate = EvalJSON(mContext, "mat4x4.makeTranslate(1, 2, 3)");
    // The last four floats form the fourth column: the translation (1, 2, 3) and a w of 1. They
    // are compared exactly.
    EXPECT_EQ(json(std::vector<json>(translate.end() - 4, translate.end())), json({1, 2, 3, 1}));
    // rotateZ applied to an identity equals makeRotateZ exactly.
    EXPECT_EQ(EvalJSON(mContext, "var r = mat4x4.makeIdentity(); r.rotateZ(1.1); r"),
              EvalJSON(mContext, "mat4x4.makeRotateZ(1.1)"));
}

TEST_F(ScriptContextTest, NativeSideReadsAndWritesObjects) {
    const glm::mat4 matrix = glm::rotate(glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}), 0.25f, {0.0f, 1.0f, 0.0f});
    // Leaves one matrix object on the stack; index -1 addresses it in the calls that follow.
    mContext.PushMat4x4(matrix);
    EXPECT_EQ(mContext.ReadMat4x4(-1), matrix);
    mContext.WriteMat4x4(-1, glm::mat4(2.0f));
    EXPECT_EQ(mContext.ReadMat4x4(-1), glm::mat4(2.0f));
    // Reading a matrix object as a vec3 throws nq::Exception instead of reading past its buffer.
    EXPECT_THROW(mContext.ReadVec3(-1), nq::Exception);
    // Pops the pushed matrix, so the check below proves that the reads and writes pushed nothing.
    duk_pop(mContext);
    EXPECT_EQ(duk_get_top(mContext), 0);
}

TEST_F(ScriptContextTest, ScriptErrorsBecomeScriptExceptionsAndTheHeapStaysUsable) {
    try {
        Eval(mContext, "throw new Error('boom')");
        FAIL() << "no exception";
    } catch (const nq::ScriptException& e) {
        // The helper's "Failed to evaluate" message is joined with the script error's name and
        // text.
        EXPECT_NE(std::string(e.what()).find("Failed to evaluate: Error: boom"), std::string::npos) << e.what();
    }
    // The failed evaluation left nothing behind on the stack, and the next line shows the context
    // still evaluates code.
    EXPECT_EQ(duk_get_top(mContext), 0);
    EXPECT_EQ(EvalJSON(mContext, "1 + 1"), 2);
}

TEST_F(ScriptContextTest, MalformedScriptFailsToCompileWithoutAbort) {
    try {
        // The registered text "function (" cannot parse, so the compile reports a SyntaxError.
        mContext.PCompile("Test/Malformed.js", 0);
        FAIL() << "no exception";
    } catch (const nq::ScriptException& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "Throw in function nq::JSContext::PCompile() with message \"Failed to call "
                      "duk_pcompile_lstring_filename(mContext, flags, code.data(), code.size()): SyntaxError"),
                  std::string::npos)
            << e.what();
        // Compile failures carry the internal-struct-damaged error code.
        EXPECT_EQ(e.GetCode(), nq::kErrInternalStructDamaged);
    }
    EXPECT_EQ(duk_get_top(mContext), 0);
    mContext.PCompile("Test/Good.js", 0);
    // A successful compile leaves exactly one value, the compiled function, on the stack.
    EXPECT_EQ(duk_get_top(mContext), 1);
    duk_pop(mContext);
    // A path the loader does not have also throws nq::Exception.
    EXPECT_THROW(mContext.PCompile("Test/Missing.js", 0), nq::Exception);
}

TEST_F(ScriptContextTest, ValueGetterReadsByPosition) {
    auto manager = nqtest::MakeGetterManager();
    nqtest::TestGetter getter(*manager);
    // Turns undefined into the string 'undefined', because JSON encoding of undefined gives no
    // text to parse. Objects go through their toJSON.
    Eval(mContext, "function read(g, i) { var v = g.Get(i); return v === undefined ? 'undefined' : (typeof v === 'object') ? v.toJSON() : v; }");
    auto read = [&](int index) {
        // Only the pointer and the index are copied into the protected lambda.
        nq::ParameterCurrentValueGetter* bound = &getter;
        // Takes zero arguments and keeps one result, the encoded JSON string, for parsing below.
        mContext.Protected("read", "Failed to read", 0, 1, [bound, index](duk_context* c) -> duk_ret_t {
            duk_get_global_string(c, "read");
            nq::JSContext(c).PushValueGetter(*bound);
            duk_push_int(c, index);
            // Calls read(getter, index) with the two values pushed above.
            duk_call(c, 2);
            duk_json_encode(c, -1);
            return 1;
        });
        const json result = json::parse(duk_get_string(mContext, -1));
        duk_pop(mContext);
        return result;
    };
    EXPECT_EQ(read(nqtest::kPopupIndex), 1);
    EXPECT_EQ(read(nqtest::kSliderIndex), 0.25);
    EXPECT_EQ(read(nqtest::kCheckboxIndex), true);
    EXPECT_EQ(read(nqtest::kGroupIndex), "undefined");
    // A point value arrives as an object whose toJSON gives its two coordinates.
    EXPECT_EQ(read(nqtest::kPointIndex), json({0.5, 0.25}));
    // Outside the list: the native error reaches the caller as a script error.
    try {
        read(99);
        FAIL() << "no exception";
    } catch (const nq::ScriptException& e) {
        // The native error's text is carried into the ScriptException message.
        EXPECT_NE(std::string(e.what()).find("invalid vector subscript"), std::string::npos) << e.what();
    }
    EXPECT_EQ(duk_get_top(mContext), 0);
}

// A thousand repeated native failures must neither grow the stack nor turn the getter's exception
// into a script exception.
TEST_F(ScriptContextTest, ThousandGetterFailuresLeaveTheHeapUsable) {
    auto manager = nqtest::MakeGetterManager();
    nqtest::TestGetter getter(*manager);
    Eval(mContext,
         "function read(g) { return g.Get(" + std::to_string(nqtest::kSliderIndex) + "); }\n"
         "function swallow(g) { try { g.Get(" + std::to_string(nqtest::kSliderIndex) + "); } catch (e) {} return 1; }");
    auto call = [&](const char* function) {
        nq::ParameterCurrentValueGetter* bound = &getter;
        double result = 0.0;
        mContext.Protected("call", "Failed to call", 0, 0, [bound, function, &result](duk_context* c) -> duk_ret_t {
            duk_get_global_string(c, function);
            nq::JSContext(c).PushValueGetter(*bound);
            duk_call(c, 1);
            result = duk_get_number(c, -1);
            duk_pop(c);
            return 0;
        });
        return result;
    };
    // Makes every Get call on the test getter throw.
    getter.mFail = true;
    for (int i = 0; i < 1000; ++i) {
        try {
            call("read");
            FAIL() << "no exception at call " << i;
        } catch (const nq::ScriptException&) {
            FAIL() << "the getter's own exception must pass unchanged";
        } catch (const nq::Exception& e) {
            ASSERT_NE(std::string(e.what()).find("Test getter failure"), std::string::npos) << e.what();
        }
        // A leaked stack value on any single failure stops the loop at that call.
        ASSERT_EQ(duk_get_top(mContext), 0) << "call " << i;
    }
    // A script that catches the error does not hide it from the caller.
    EXPECT_THROW(call("swallow"), nq::Exception);
    getter.mFail = false;
    // With failures off, the same functions work again. Slider reads 0.25, and swallow returns its
    // 1.
    EXPECT_EQ(call("read"), 0.25);
    EXPECT_EQ(call("swallow"), 1.0);
}

}  // namespace
