/*
 * Tests nq::ParameterPacker, which turns a JSON layout of named packs (structs of typed members at
 * byte offsets) into the packed-parameters part of a plugin state, filling members from source
 * parameters or from script objects. Pack writes one part through a PartWriter and copies its
 * bytes out. The tests read words back with At, either from the raw part or from a pack found by
 * name through nq::PackedParametersView. Cases cover the directory layout, layout errors at load,
 * each member type with and without a source, ramps and gradients sampled into arrays, script
 * functions reworking the object, JSON dumps of packed bytes, and script contexts kept per thread.
 */
#include "ScriptTestUtil.h"
#include "TestGetter.h"
#include "ExpectThrow.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Ramp.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using nq::ParameterPacker;

// The writer lives in its own block, so it is destroyed before the part is read back; the bytes
// are copied into a vector so they outlive the local state.
std::vector<std::byte> Pack(ParameterPacker& packer, nq::ParameterCurrentValueGetter& getter) {
    nq::PluginState state;
    {
        nq::PluginState::PartWriter writer(state, nq::PluginStatePartType::PackedParameters);
        packer.PackFromGetter(writer, getter);
    }
    const auto bytes = state.GetView().GetPart(nq::PluginStatePartType::PackedParameters).GetBytes();
    return {bytes.begin(), bytes.end()};
}

// memcpy reads T from any offset without alignment or aliasing trouble; there is no bounds check,
// so offset plus sizeof(T) must lie within the bytes.
template <typename T>
T At(const std::vector<std::byte>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Same read for a span, as returned by PackedParametersView::Get.
template <typename T>
T At(std::span<const std::byte> bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

using nq::test::TextPart;
using nq::test::Throws;

// Members are built in declaration order, so mManager exists before mGetter reads through it;
// mFiles loads the documents' script files.
class PackerTest : public ::testing::Test {
protected:
    nq::TextFileLoader mFiles;
    std::unique_ptr<nq::ParametersManagerBase> mManager = nqtest::MakeGetterManager();
    nqtest::TestGetter mGetter{*mManager};
};

// A document with no packs, an array, a plain string and an empty packs list all give 8 bytes
// holding a pack count of 0.
TEST_F(PackerTest, NoPacksGiveAnEmptyDirectory) {
    for (const json& document : {json::object(), json::array(), json("text"), json{{"packs", json::array()}}}) {
        ParameterPacker packer(*mManager, document, &mFiles);
        const auto bytes = Pack(packer, mGetter);
        ASSERT_EQ(bytes.size(), 8u) << document.dump();
        EXPECT_EQ(At<uint64_t>(bytes, 0), 0u);
    }
}

// The name "BC" takes up two directory bytes, and the 8.9 size ends up as 8 bytes of data.
TEST_F(PackerTest, DirectoryBytes) {
    const json document = {{"packJSFilenames", {"Test/Directory.js"}},
                           {"packs",
                            {{{"name", "A"}, {"sizeInBytes", 16}, {"members", {{{"name", "x"}, {"offset", 12}, {"type", "Float32"}}}}},
                             {{"name", "BC"}, {"sizeInBytes", 8.9}, {"members", json::array()}}}}};
    ParameterPacker packer(*mManager, document, &mFiles);
    const auto bytes = Pack(packer, mGetter);
    ASSERT_EQ(bytes.size(), 99u);
    // Count 2, then per pack name offset, name length, data offset and size: A's name at 72 (1
    // byte), its data at 75 (16 bytes); BC's name at 73 (2 bytes), its data at 91 (8 bytes). Nine
    // words make 72 bytes, names take 72 to 74, and the data is not aligned.
    const uint64_t expected[] = {2, 72, 1, 75, 16, 73, 2, 91, 8};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(At<uint64_t>(bytes, i * 8), expected[i]) << "word " << i;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 72, 3), "ABC");
    // Both packs' data bytes, 75 to 98, are zero, including A's member x, which has no source.
    for (size_t i = 75; i < 99; ++i) {
        EXPECT_EQ(bytes[i], std::byte{0}) << "byte " << i;
    }
    // The view finds packs by name and hands out spans into the same bytes, as the pointer check
    // below shows.
    nq::PackedParametersView view({nq::PluginStatePartType::PackedParameters, bytes.data(), bytes.size()});
    ASSERT_EQ(view.GetNames().size(), 2u);
    EXPECT_EQ(view.Get("BC").size(), 8u);
    EXPECT_EQ(view.Get("A").data(), bytes.data() + 75);
}

TEST_F(PackerTest, LayoutErrorsWhenLoading) {
    auto load = [&](const json& packs) {
        // Returns a thunk that builds the packer; packs is captured by value because the thunk
        // runs after the argument is gone.
        return [&, packs] { ParameterPacker(*mManager, json{{"packs", packs}}, &mFiles); };
    };
    // An arraySize of 0 makes a plain member rather than an array.
    auto member = [](const std::string& type, int offset, int arraySize = 0) {
        return json{{"name", "m"}, {"offset", offset}, {"type", type}, {"arraySize", arraySize}};
    };
    auto pack = [](const std::string& name, int size, std::vector<json> members) {
        return json{{"name", name}, {"sizeInBytes", size}, {"members", json(std::move(members))}};
    };
    auto packs = [](std::vector<json> list) { return json(std::move(list)); };
    EXPECT_TRUE(Throws(load(packs({pack("P", 16, {member("Quat", 0)})})), TextPart("Unknown member type of Quat")));
    // Members that reach past their pack would write past its bytes.
    EXPECT_TRUE(Throws(load(packs({pack("P", 12, {member("Vec3", 0)})})),
                       TextPart("Member m of struct P (16 bytes at offset 0) lies outside the struct's 12 bytes")));
    // 1024 floats from offset 4 end at byte 4100, past 4096.
    EXPECT_TRUE(Throws(load(packs({pack("P", 4096, {member("Float32", 4, 1024)})})), TextPart("lies outside")));
    EXPECT_TRUE(Throws(load(packs({pack("P", 16, {member("Float32", -4)})})), TextPart("lies outside")));
    EXPECT_TRUE(Throws(load(packs({pack("P", 4, {}), pack("P", 4, {})})), TextPart("Struct P is described more than once")));
    // 1024 floats from offset 0 end exactly at 4096 and fit.
    EXPECT_NO_THROW(load(packs({pack("P", 4096, {member("Float32", 0, 1024)})}))());
    // An offset given as a string fails in the JSON library as json::type_error, not as
    // nq::Exception.
    EXPECT_THROW(ParameterPacker(*mManager, json{{"packs", packs({pack("P", 4, {json{{"name", "m"}, {"offset", "0"}, {"type", "Bool"}}})})}}),
                 json::type_error);
    EXPECT_THROW(ParameterPacker(*mManager, json{{"packs", json::object()}}), json::type_error);
}

// One member of a pack "P" packed from its source, with the script's object
// prepared before packing (and optionally reworked by a script function).
struct MemberCase {
    // Labels the case in failure output.
    const char* name;
    json member;
    const char* setup;            // defines P
    std::vector<uint32_t> words;  // the pack's expected words, when it packs
    const char* error;            // the expected message, when it fails
    const char* function = "";    // a script function reworking P
};

// Stands for any NaN in the expected words.
constexpr uint32_t kAnyNaN = 0xFFFFFFFFu;

// Gives the float's bit pattern, so expected words compare exactly.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A member at offset 0; a source of -1 means no source, and an arraySize of 0 a scalar.
json Member(const std::string& type, int source = -1, int arraySize = 0) {
    return {{"name", "m"}, {"offset", 0}, {"type", type}, {"sourceParameter", source}, {"arraySize", arraySize}};
}

TEST_F(PackerTest, MemberTypeBySource) {
    using namespace nqtest;
    const uint32_t nan = kAnyNaN;
    // Worked results: a popup packs its 0-based choice 1; a Vec3 writes a fourth zero word; a
    // skipped source packs zero; a Mat4x4 without source packs zeros though the script holds an
    // identity; a Bool holding the number 1 packs 0; a Float32 holding a string packs NaN; a
    // one-sample ramp and a one-entry gradient sample at 0, the gradient with alpha 1.
    const std::vector<MemberCase> cases = {
        {"bool from checkbox", Member("Bool", kCheckboxIndex), "var P = {}", {1}, nullptr},
        {"bool without source", Member("Bool"), "var P = {}", {0}, nullptr},
        {"int from popup is 0-based", Member("Int32", kPopupIndex), "var P = {}", {1}, nullptr},
        {"int from int slider", Member("Int32", kIntIndex), "var P = {}", {7}, nullptr},
        {"int from float slider", Member("Int32", kSliderIndex), "var P = {}", {},
         "Source parameter 1 for member m of struct P must be of type int."},
        {"float from slider", Member("Float32", kSliderIndex), "var P = {}", {Bits(0.25f)}, nullptr},
        {"float from skipped slider", Member("Float32", kSkippedSliderIndex), "var P = {}", {0}, nullptr},
        {"vec2 from point", Member("Vec2", kPointIndex), "var P = {m: new vec2(9, 9)}", {Bits(0.5f), Bits(0.25f)},
         nullptr},
        {"vec3 from color writes 16 bytes", Member("Vec3", kColorIndex), "var P = {m: new vec3(9, 9, 9)}",
         {Bits(0.25f), Bits(0.5f), Bits(1.0f), 0}, nullptr},
        {"vec4 with source", Member("Vec4", kSliderIndex), "var P = {m: new vec4(1, 1, 1, 1)}", {},
         "Member m of struct P can't be loaded from a source parameter."},
        {"vec4 with skipped source", Member("Vec4", kSkippedSliderIndex), "var P = {m: new vec4(1, 1, 1, 1)}",
         {0, 0, 0, 0}, nullptr},
        {"mat4x4 is zeroed", Member("Mat4x4"), "var P = {m: mat4x4.makeIdentity()}", std::vector<uint32_t>(16, 0),
         nullptr},
        {"vec2 object of another class", Member("Vec2", kPointIndex), "var P = {m: new vec3(1, 2, 3)}", {},
         "is not a vec2 object"},
        {"bool array", Member("Bool", -1, 2), "var P = {}", {}, "Array of bools is not supported. Member m of struct P."},
        {"mat4x4 array", Member("Mat4x4", -1, 2), "var P = {}", {},
         "Array of mat4x4 is not supported. Member m of struct P."},
        {"int array with source", Member("Int32", kIntIndex, 2), "var P = {m: new Int32Array(2)}", {},
         "Member m of struct P can't be loaded from a source parameter."},
        {"int array is zeroed", Member("Int32", -1, 2), "var P = {m: new Int32Array([5, 6])}", {0, 0}, nullptr},
        {"float array not a buffer", Member("Float32", -1, 2), "var P = {m: [1, 2]}", {},
         "Member m of struct P must be of type Float32Array."},
        {"int array not a buffer", Member("Int32", -1, 2), "var P = {m: 3}", {},
         "Member m of struct P must be of type Int32Array."},
        {"float64 array", Member("Float32", -1, 2), "var P = {m: new Float64Array(2)}", {},
         "Member m of struct P must be of type Int32Array or Float32Array (current element size of 8)."},
        {"float array of another length", Member("Float32", -1, 4), "var P = {m: new Float32Array(3)}", {},
         "Member m of struct P expected to be of length 4 but has 3."},
        {"empty float array", Member("Float32", kRampIndex, 4), "var P = {m: new Float32Array(0)}", {},
         "Member m of struct P expected to be of length 4 but has 0."},
        {"one-sample ramp sits at 0", Member("Float32", kRampIndex, 1), "var P = {m: new Float32Array(1)}", {0},
         nullptr},
        {"one-entry gradient sits at 0", Member("Vec4", kGradientIndex, 1), "var P = {m: new Float32Array(4)}",
         {0, 0, 0, Bits(1.0f)}, nullptr},
        {"array replaced by a script", Member("Float32", -1, 2), "var P = {m: new Float32Array(2)}", {},
         "Member m of struct P must be an array.", "function Fix(g) { P.m = 1; }"},
        {"bool holding the number 1", Member("Bool"), "var P = {}", {0}, nullptr, "function Fix(g) { P.m = 1; }"},
        {"float holding a string", Member("Float32"), "var P = {}", {nan}, nullptr, "function Fix(g) { P.m = 'a'; }"},
        {"script function fails", Member("Bool"), "var P = {}", {},
         "Failed to call duk_pcall(script, 1): Error: reworking failed", "function Fix(g) { throw new Error('reworking failed'); }"},
        {"missing struct object", Member("Bool"), "var Q = {}", {}, "The scripts declare no object for struct P"},
    };
    for (const auto& c : cases) {
        // Each case gets a 256-byte pack P holding only its member at offset 0.
        json pack = {{"name", "P"}, {"sizeInBytes", 256}, {"members", json::array({c.member})}};
        // The script function is named only when the case supplies one.
        if (*c.function != '\0') {
            pack["scriptFunction"] = "Fix";
        }
        ParameterPacker packer(*mManager, json{{"packs", json::array({pack})}}, &mFiles);
        // The setup and the function are evaluated together before packing, so P and Fix both
        // exist when the packer looks for them.
        const std::string setup = std::string(c.setup) + "; " + c.function;
        // setup is captured by reference; it and the packer both last until the end of this loop
        // pass.
        packer.SetPrepareScript([&setup](nq::JSContext& context, nq::ParameterCurrentValueGetter&) {
            nqtest::Eval(context, setup);
        });
        std::vector<std::byte> bytes;
        if (c.error != nullptr) {
            EXPECT_TRUE(Throws([&] { bytes = Pack(packer, mGetter); }, TextPart(c.error))) << c.name;
            // Whatever happened, nothing is left on the thread's script stack.
            EXPECT_EQ(duk_get_top(packer.GetScript()), 0) << c.name;
            continue;
        }
        ASSERT_NO_THROW(bytes = Pack(packer, mGetter)) << c.name;
        EXPECT_EQ(duk_get_top(packer.GetScript()), 0) << c.name;
        nq::PackedParametersView view({nq::PluginStatePartType::PackedParameters, bytes.data(), bytes.size()});
        const auto data = view.Get("P");
        // Only the listed words are checked; the rest of the 256 bytes are not.
        for (size_t i = 0; i < c.words.size(); ++i) {
            // NaN payload bits can vary, so these words are checked with isnan instead of an exact
            // compare.
            if (c.words[i] == kAnyNaN) {
                EXPECT_TRUE(std::isnan(At<float>(data, i * 4))) << c.name << " word " << i;
            } else {
                EXPECT_EQ(At<uint32_t>(data, i * 4), c.words[i]) << c.name << " word " << i;
            }
        }
    }
}

json CounterDocument() {
    auto member = [](const std::string& name, int offset, const std::string& type, int source, int arraySize = 0) {
        return json{{"name", name}, {"offset", offset}, {"type", type}, {"sourceParameter", source}, {"arraySize", arraySize}};
    };
    using namespace nqtest;
    // Scalars and the matrix fill bytes 0 to 111 (tint's 16 bytes end at 48, view's 64 at 112),
    // the 1024-float ramp fills 112 to 4207, and the 1024 Vec4 gradient entries fill 4208 onward;
    // Rework from Test/Counter.js reworks P after filling.
    return {{"packJSFilenames", {"Test/Counter.js"}},
            {"packs",
             {{{"name", "P"},
               {"sizeInBytes", 112 + 4096 + 16384},
               {"scriptFunction", "Rework"},
               {"members",
                {member("flag", 0, "Bool", kCheckboxIndex), member("count", 4, "Int32", kPopupIndex),
                 member("scale", 8, "Float32", kSliderIndex), member("center", 16, "Vec2", kPointIndex),
                 member("tint", 32, "Vec3", kColorIndex), member("view", 48, "Mat4x4", -1),
                 member("ramp", 112, "Float32", kRampIndex, 1024),
                 member("gradient", 112 + 4096, "Vec4", kGradientIndex, 1024)}}}}}};
}

TEST_F(PackerTest, RampsGradientsAndScriptFunction) {
    ParameterPacker packer(*mManager, CounterDocument(), &mFiles);
    const auto bytes = Pack(packer, mGetter);
    nq::PackedParametersView view({nq::PluginStatePartType::PackedParameters, bytes.data(), bytes.size()});
    const auto data = view.Get("P");
    EXPECT_EQ(At<int32_t>(data, 0), 1);
    EXPECT_EQ(At<int32_t>(data, 4), 101);  // popup 1, then the script's + 100
    EXPECT_EQ(At<float>(data, 8), 0.25f);
    EXPECT_EQ(At<glm::mat4>(data, 48), glm::translate(glm::mat4(1.0f), {0.25f, 2.0f, 3.0f}));

    // Sample i is taken at i / 1023, so the first sits at 0 and the last at 1; values compare
    // exactly.
    nq::Ramp ramp(0, 1.0f, 1.0f);
    ramp.FromJSON(nqtest::kRampJSON);
    EXPECT_EQ(At<float>(data, 112), ramp.GetValue(0.0f));
    EXPECT_EQ(At<float>(data, 112 + 1023 * 4), ramp.GetValue(1.0f));
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(At<float>(data, 112 + i * 4), ramp.GetValue(static_cast<float>(i) / 1023.0f)) << i;
    }
    // Each entry's rgb is the gradient colour at k / 1023, and its alpha is 1 in every entry.
    nq::Gradient gradient(3, glm::vec3(1.0f), glm::vec3(1.0f));
    gradient.FromJSON(nqtest::kGradientJSON);
    for (int k = 0; k < 1024; ++k) {
        const glm::vec4 entry = At<glm::vec4>(data, 112 + 4096 + k * 16);
        ASSERT_EQ(glm::vec3(entry), gradient.GetColor(static_cast<float>(k) / 1023.0f, nullptr)) << k;
        ASSERT_EQ(entry.a, 1.0f) << k;
    }
    EXPECT_EQ(At<glm::vec4>(data, 112 + 4096 + 1023 * 16), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));

    // The dump names members by pack; the bool dumps as 1, and arrays and the matrix as lists of
    // their elements.
    const json dump = packer.PackedToJSON(view);
    EXPECT_EQ(dump["P"]["flag"], 1);
    EXPECT_EQ(dump["P"]["count"], 101);
    EXPECT_EQ(dump["P"]["tint"], json({0.25, 0.5, 1.0}));
    EXPECT_EQ(dump["P"]["ramp"].size(), 1024u);
    EXPECT_EQ(dump["P"]["view"].size(), 16u);
}

TEST_F(PackerTest, PackedToJSONCollapsesEqualArrays) {
    const json document = {{"packs",
                            {{{"name", "P"},
                              {"sizeInBytes", 8192},
                              {"scriptFunction", "Fill"},
                              {"members",
                               {{{"name", "same"}, {"offset", 0}, {"type", "Float32"}, {"arraySize", 1024}},
                                {{"name", "near"}, {"offset", 4096}, {"type", "Float32"}, {"arraySize", 1024}}}}}}}};
    ParameterPacker packer(*mManager, document, &mFiles);
    packer.SetPrepareScript([](nq::JSContext& context, nq::ParameterCurrentValueGetter&) {
        // same is 0.5 everywhere; near alternates 0.5 and 0.50002, which differ as floats.
        nqtest::Eval(context,
                     "var P = {same: new Float32Array(1024), near: new Float32Array(1024)};"
                     "function Fill(g) { for (var i = 0; i < 1024; ++i) { P.same[i] = 0.5; P.near[i] = 0.5 + (i % 2) * 0.00002; } }");
    });
    const auto bytes = Pack(packer, mGetter);
    nq::PackedParametersView view({nq::PluginStatePartType::PackedParameters, bytes.data(), bytes.size()});
    const json dump = packer.PackedToJSON(view);
    // An array whose elements are all equal dumps as that single number.
    EXPECT_EQ(dump["P"]["same"], 0.5);
    // An array with differing elements stays a full 1024-element list.
    ASSERT_TRUE(dump["P"]["near"].is_array());
    EXPECT_EQ(dump["P"]["near"].size(), 1024u);
}

TEST_F(PackerTest, ScriptsRunOncePerThread) {
    ParameterPacker packer(*mManager, CounterDocument(), &mFiles);
    const auto first = Pack(packer, mGetter);
    // Packing twice on one thread gives the same bytes, and scriptRuns, which the scripts count,
    // stays 1, so the script files ran once in this thread's context.
    const auto second = Pack(packer, mGetter);
    EXPECT_EQ(first, second);
    nq::JSContext* mainContext = &packer.GetScript();
    EXPECT_EQ(nqtest::EvalJSON(packer.GetScript(), "scriptRuns"), 1);
    json otherRuns;
    nq::JSContext* otherContext = nullptr;
    // Another thread gets a context of its own, where the scripts also run once; join comes before
    // the checks, which read the captured results.
    std::thread([&] {
        nqtest::TestGetter getter(*mManager);
        Pack(packer, getter);
        otherContext = &packer.GetScript();
        otherRuns = nqtest::EvalJSON(packer.GetScript(), "scriptRuns");
    }).join();
    EXPECT_EQ(otherRuns, 1);
    EXPECT_NE(otherContext, mainContext);
}

TEST_F(PackerTest, FailedScriptFileLeavesNoContextBehind) {
    const json document = {{"packJSFilenames", {"Test/Throws.js"}},
                           {"packs", {{{"name", "P"}, {"sizeInBytes", 4}, {"members", json::array()}}}}};
    ParameterPacker packer(*mManager, document, &mFiles);
    // Each attempt throws again, so a context whose script file failed is not kept and handed out
    // later.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            packer.GetScript();
            FAIL() << "no exception in attempt " << attempt;
        } catch (const nq::ScriptException& e) {
            EXPECT_NE(std::string(e.what()).find("Throw in function nq::ParameterPacker::GetScript() with message "
                                                 "\"Failed to call duk_pcall(*context, 0): Error: script file failed"),
                      std::string::npos)
                << e.what();
        }
    }
    // A script file that cannot be loaded throws nq::Exception.
    const json missing = {{"packJSFilenames", {"Test/Missing.js"}}};
    ParameterPacker missingPacker(*mManager, missing, &mFiles);
    EXPECT_THROW(missingPacker.GetScript(), nq::Exception);
}

TEST_F(PackerTest, EightThreadsPackIdenticalBytes) {
    ParameterPacker packer(*mManager, CounterDocument(), &mFiles);
    // The reference is packed on the main thread; each of the eight threads packs five times with
    // its own getter.
    const auto reference = Pack(packer, mGetter);
    std::vector<std::vector<std::byte>> results(8);
    std::vector<std::string> errors(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            nqtest::TestGetter getter(*mManager);
            try {
                for (int i = 0; i < 5; ++i) {
                    results[t] = Pack(packer, getter);
                    // Stops at the first differing result, so results[t] keeps the bytes that
                    // differed.
                    if (results[t] != reference) {
                        return;
                    }
                }
            } catch (const std::exception& e) {
                // Exceptions are recorded instead of leaving the thread function, where they would
                // call std::terminate.
                errors[t] = e.what();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t t = 0; t < 8; ++t) {
        EXPECT_EQ(errors[t], "") << "thread " << t;
        EXPECT_EQ(results[t], reference) << "thread " << t;
    }
}

}  // namespace
