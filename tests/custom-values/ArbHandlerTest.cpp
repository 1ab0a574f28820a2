// The arbitrary-data handlers driven through EffectMain by the in-process
// host, with the host's own handles: every selector for each value type,
// the forms stored in a project, and failures that must reach the host
// without leaving a handle behind.

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <PluginBase/Exception.h>

#include "ArbTestPlugin.h"
#include "CustomValueSamples.h"

namespace nq {
namespace {

using ::testing::HasSubstr;
using testing::ArbHostFixture;

template <typename Sample>
class ArbHandlerTest : public ArbHostFixture {
protected:
    using T = typename Sample::Type;

    // `this->template` is needed because CallbacksFor is a member template of a dependent base
    // class. Without `this->` the name is not looked up in the base, and without `template` the
    // `<` would parse as a less-than.
    host::ArbCallbacks Callbacks() { return this->template CallbacksFor<T>(); }

    // A handle holding the sample, made the way the host gets values from
    // the plug-in: by scanning their text.
    PF_ArbitraryH MakeSample() { return Callbacks().Scan(Sample::Sample().ToJSON()); }

    // Reads the value out of a handle through the printed text.
    T Read(PF_ArbitraryH handle) {
        // Starts from the type's default and overwrites it from the printed JSON, so every check
        // that goes through Read tests only what Print carries about the handle.
        T value = Sample::Default();
        value.FromJSON(Callbacks().Print(handle));
        return value;
    }
};

// Instantiates every TYPED_TEST below once for each sample type listed in CustomValueSamples;
// TypeParam is that sample, with its Type, Default() and Sample().
TYPED_TEST_SUITE(ArbHandlerTest, CustomValueSamples);

// New must add exactly one live handle and leave it unlocked, and Dispose must bring the live
// count back to where it started.
TYPED_TEST(ArbHandlerTest, NewHoldsTheDefault) {
    const auto callbacks = this->Callbacks();
    const size_t before = this->LiveHandles();
    PF_ArbitraryH handle = callbacks.New();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(this->LiveHandles(), before + 1);
    // A lock count of 0 shows the handler released any lock it took while writing the default into
    // the new handle.
    EXPECT_EQ(this->mHost.Handles().GetLockCount(handle), 0);
    EXPECT_TRUE(this->Read(handle).Equals(TypeParam::Default()));
    callbacks.Dispose(handle);
    EXPECT_EQ(this->LiveHandles(), before);
}

// Round trip through the flat bytes a project stores.
TYPED_TEST(ArbHandlerTest, FlattenThenUnflattenComparesEqual) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH sample = this->MakeSample();
    const std::vector<uint8_t> flat = callbacks.Flatten(sample);
    PF_ArbitraryH restored = callbacks.Unflatten(flat);
    // Both the handler's own Compare and the printed value are checked, so a restore that differs
    // in either view fails.
    EXPECT_EQ(callbacks.Compare(sample, restored), PF_ArbCompare_EQUAL);
    EXPECT_TRUE(this->Read(restored).Equals(TypeParam::Sample()));
    callbacks.Dispose(restored);
    callbacks.Dispose(sample);
}

TYPED_TEST(ArbHandlerTest, PrintThenScanComparesEqual) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH sample = this->MakeSample();
    const std::string text = callbacks.Print(sample);
    // The printed text must be byte for byte the value's ToJSON, so the host's text form and the
    // JSON form are the same thing.
    EXPECT_EQ(text, TypeParam::Sample().ToJSON());
    PF_ArbitraryH scanned = callbacks.Scan(text);
    EXPECT_EQ(callbacks.Compare(sample, scanned), PF_ArbCompare_EQUAL);
    callbacks.Dispose(scanned);
    callbacks.Dispose(sample);
}

// The host's two-step print: PRINT_SIZE reports the needed length, and PRINT then writes into a
// buffer of exactly that length.
TYPED_TEST(ArbHandlerTest, PrintWritesTheTextAndOneNul) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH sample = this->MakeSample();
    const std::string text = TypeParam::Sample().ToJSON();

    A_u_long size = 0;
    PF_ArbParamsExtra sizeExtra{};
    sizeExtra.which_function = PF_Arbitrary_PRINT_SIZE_FUNC;
    sizeExtra.u.print_size_func_params.arbH = sample;
    sizeExtra.u.print_size_func_params.print_sizePLu = &size;
    callbacks.Run(sizeExtra);
    // The size counts the terminating NUL. For example, a 40-character JSON text must report 41.
    EXPECT_EQ(size, text.size() + 1);

    // Four spare 'x' bytes past the reported size catch any write beyond the NUL.
    std::vector<A_char> buffer(size + 4, 'x');
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_PRINT_FUNC;
    extra.u.print_func_params.arbH = sample;
    extra.u.print_func_params.print_sizeLu = size;
    extra.u.print_func_params.print_bufferPC = buffer.data();
    callbacks.Run(extra);
    EXPECT_EQ(std::string(buffer.data(), text.size()), text);
    EXPECT_EQ(buffer[text.size()], '\0');
    // The byte after the NUL is still 'x', so the handler wrote text.size() + 1 bytes and no more.
    EXPECT_EQ(buffer[text.size() + 1], 'x');
    callbacks.Dispose(sample);
}

// SCAN is run directly because the helper gives no control over a byte count that differs from the
// text's own length.
TYPED_TEST(ArbHandlerTest, ScanStopsAtNulOrSize) {
    const auto callbacks = this->Callbacks();
    const std::string text = TypeParam::Sample().ToJSON();
    // Trailing garbage after the NUL, and a text without NUL cut by its size.
    const std::string withGarbage = text + std::string(1, '\0') + "garbage";
    PF_ArbitraryH handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_SCAN_FUNC;
    extra.u.scan_func_params.bufPC = withGarbage.data();
    // The count covers the garbage too, so only stopping at the embedded NUL keeps "garbage" out
    // of the parse.
    extra.u.scan_func_params.bytes_to_scanLu = static_cast<A_u_long>(withGarbage.size());
    extra.u.scan_func_params.arbPH = &handle;
    callbacks.Run(extra);
    EXPECT_TRUE(this->Read(handle).Equals(TypeParam::Sample()));
    callbacks.Dispose(handle);

    // The "}}}" lie past bytes_to_scanLu and there is no NUL in range, so the size alone must end
    // the text; reading further would take in the extra braces.
    const std::string unterminated = text + "}}}";
    // The same extra is reused, and its arbPH still points at handle, so resetting handle makes
    // Read see only the handle written by this second scan.
    handle = nullptr;
    extra.u.scan_func_params.bufPC = unterminated.data();
    extra.u.scan_func_params.bytes_to_scanLu = static_cast<A_u_long>(text.size());
    callbacks.Run(extra);
    EXPECT_TRUE(this->Read(handle).Equals(TypeParam::Sample()));
    callbacks.Dispose(handle);
}

// The copy must be a distinct handle. Disposing the source before reading the copy shows the copy
// keeps its own storage.
TYPED_TEST(ArbHandlerTest, CopyIsIndependent) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH sample = this->MakeSample();
    PF_ArbitraryH copy = callbacks.Copy(sample);
    EXPECT_NE(copy, sample);
    EXPECT_EQ(callbacks.Compare(sample, copy), PF_ArbCompare_EQUAL);
    callbacks.Dispose(sample);
    EXPECT_TRUE(this->Read(copy).Equals(TypeParam::Sample()));
    callbacks.Dispose(copy);
}

// For this differing pair, Compare answers NOT_EQUAL in both argument orders rather than ranking
// one value above the other.
TYPED_TEST(ArbHandlerTest, DifferentValuesAreNotEqualNeverLessOrMore) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH sample = this->MakeSample();
    PF_ArbitraryH other = callbacks.New();
    EXPECT_EQ(callbacks.Compare(sample, other), PF_ArbCompare_NOT_EQUAL);
    EXPECT_EQ(callbacks.Compare(other, sample), PF_ArbCompare_NOT_EQUAL);
    callbacks.Dispose(other);
    callbacks.Dispose(sample);
}

// The handler's result must match the value type's own Interpolate with the same order of operands
// and fraction. Left is the sample and right is the default, checked at 0.0 and 0.5.
TYPED_TEST(ArbHandlerTest, InterpolateEndsGiveTheirKeyframes) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH left = this->MakeSample();
    PF_ArbitraryH right = callbacks.New();
    PF_ArbitraryH start = callbacks.Interpolate(0.0, left, right);
    PF_ArbitraryH middle = callbacks.Interpolate(0.5, left, right);
    // The type's Interpolate returns something used through `->`, and each result is compared with
    // the value read back from the handler's handle.
    const auto expected = TypeParam::Sample().Interpolate(TypeParam::Default(), 0.5);
    EXPECT_TRUE(expected->Equals(this->Read(middle)));
    const auto expectedStart = TypeParam::Sample().Interpolate(TypeParam::Default(), 0.0);
    EXPECT_TRUE(expectedStart->Equals(this->Read(start)));
    for (PF_ArbitraryH handle : {left, right, start, middle}) {
        callbacks.Dispose(handle);
    }
}

// Every proper prefix of a valid flat form must be refused with PF_Err_INTERNAL_STRUCT_DAMAGED and
// a non-empty message. After each attempt the live handle count must be unchanged.
TYPED_TEST(ArbHandlerTest, EveryTruncatedFlatFormFailsAndLeavesNoHandle) {
    const auto callbacks = this->Callbacks();
    PF_ArbitraryH sample = this->MakeSample();
    const std::vector<uint8_t> flat = callbacks.Flatten(sample);
    callbacks.Dispose(sample);
    const size_t before = this->LiveHandles();
    // A vector path of zero bytes is the empty value, not a failure.
    const size_t first = std::is_same_v<typename TypeParam::Type, VectorPath2DData> ? 1 : 0;
    for (size_t length = first; length < flat.size(); ++length) {
        // A copy of the first `length` bytes; the cast keeps the iterator arithmetic in the signed
        // difference type.
        const std::vector<uint8_t> truncated(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            PF_ArbitraryH handle = callbacks.Unflatten(truncated);
            ADD_FAILURE() << length << " of " << flat.size() << " bytes were accepted";
            callbacks.Dispose(handle);
        } catch (const host::ArbCallError& e) {
            EXPECT_EQ(e.GetErr(), PF_Err_INTERNAL_STRUCT_DAMAGED) << length;
            EXPECT_FALSE(e.GetMessage().empty()) << length;
        }
        // ASSERT stops at the first leak, so one leaked handle does not make every later length
        // report a failure too.
        ASSERT_EQ(this->LiveHandles(), before) << "after " << length << " bytes";
    }
}

// Each malformed text must be refused with STRUCT_DAMAGED, a message that names the kind of
// failure and stays under 1000 characters, and no handle left behind.
TYPED_TEST(ArbHandlerTest, MalformedTextFailsToScanAndLeavesNoHandle) {
    const auto callbacks = this->Callbacks();
    const size_t before = this->LiveHandles();
    // A pasted text nested 200000 levels deep: refused as it is read.
    const std::string deep = "{\"interactInfo\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    for (const std::string& text : {std::string("{"), std::string("[1,"),
                                    std::string("{\"keys\":5,\"paths\":5,\"type\":0,\"interpolation\":0}"), deep}) {
        // Only the first 40 characters go into failure output, so the deep text does not flood the
        // log.
        const std::string shown = text.substr(0, 40);
        try {
            PF_ArbitraryH handle = callbacks.Scan(text);
            ADD_FAILURE() << "scanned " << shown;
            callbacks.Dispose(handle);
        } catch (const host::ArbCallError& e) {
            EXPECT_EQ(e.GetErr(), PF_Err_INTERNAL_STRUCT_DAMAGED) << shown;
            EXPECT_THAT(e.GetMessage(), ::testing::AnyOf(HasSubstr("parse error"), HasSubstr("type must be"),
                                                         HasSubstr("JSON nested deeper than 512 levels")))
                << shown;
            // The message must stay short even for the 400000-character input, so it cannot echo
            // the whole text back to the host.
            EXPECT_LT(e.GetMessage().size(), 1000u) << shown;
        }
        EXPECT_EQ(this->LiveHandles(), before) << shown;
    }
}

// Ramp-specific forms and failures.
class RampHandlerTest : public ArbHostFixture {
protected:
    // Callbacks bound to the Ramp handler only.
    host::ArbCallbacks Callbacks() { return CallbacksFor<Ramp>(); }
};

// New's default ramp must flatten to the 28-byte record that Ramp(0, 1.0f, 1.0f).ToBin writes.
TEST_F(RampHandlerTest, FlatFormIsTheBinaryRecord) {
    const auto callbacks = Callbacks();
    PF_ArbitraryH handle = callbacks.New();
    const std::vector<uint8_t> flat = callbacks.Flatten(handle);
    ASSERT_EQ(flat.size(), 28u);
    std::vector<uint8_t> expected(28);
    // The expected bytes come from the type's own ToBin on the same default the handler's New
    // produces.
    Ramp(0, 1.0f, 1.0f).ToBin(expected.data());
    EXPECT_EQ(flat, expected);
    // The printed form of a ramp is its JSON text.
    EXPECT_EQ(callbacks.Print(handle), R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})");
    callbacks.Dispose(handle);
}

// UNFLATTEN is driven directly with the record one byte short, so the test can watch the host's
// out pointer.
TEST_F(RampHandlerTest, ShortRecordReachesTheHostAsAnError) {
    const auto callbacks = Callbacks();
    std::vector<uint8_t> record(28);
    Ramp(0, 1.0f, 1.0f).ToBin(record.data());
    record.pop_back();
    const size_t before = LiveHandles();
    // A non-null address that is not any handle. If the handler wrote through arbPH before
    // failing, the later check would see it.
    PF_ArbitraryH handle = reinterpret_cast<PF_ArbitraryH>(this);  // must stay untouched
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_UNFLATTEN_FUNC;
    extra.u.unflatten_func_params.buf_sizeLu = static_cast<A_u_long>(record.size());
    extra.u.unflatten_func_params.flat_dataPV = record.data();
    extra.u.unflatten_func_params.arbPH = &handle;
    try {
        callbacks.Run(extra);
        FAIL() << "a 27-byte record was accepted";
    } catch (const host::ArbCallError& e) {
        EXPECT_EQ(e.GetErr(), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_THAT(e.GetMessage(), HasSubstr("Failed to deserialize a ramp"));
    }
    // On failure the host's result slot keeps its prior value, and no handle was left allocated.
    EXPECT_EQ(handle, reinterpret_cast<PF_ArbitraryH>(this));
    EXPECT_EQ(LiveHandles(), before);
}

// Unlike the malformed texts above, an empty text is not an error: it scans to the default ramp.
TEST_F(RampHandlerTest, ScanOfAnEmptyTextGivesTheDefault) {
    const auto callbacks = Callbacks();
    PF_ArbitraryH handle = callbacks.Scan("");
    EXPECT_EQ(callbacks.Print(handle), Ramp(0, 1.0f, 1.0f).ToJSON());
    callbacks.Dispose(handle);
}

// Zero bytes unflatten to a vector path with an empty paths list, which is why the truncation test
// skips length 0 for this type.
TEST_F(ArbHostFixture, VectorPathOfZeroBytesHasNoPaths) {
    const auto callbacks = CallbacksFor<VectorPath2DData>();
    PF_ArbitraryH handle = callbacks.Unflatten({});
    EXPECT_EQ(callbacks.Print(handle), R"({"paths":[]})");
    callbacks.Dispose(handle);
}

// Checks the exact default each handler's New writes, compared through the printed JSON.
TEST_F(ArbHostFixture, GradientDefaultsOfTheHandlers) {
    const auto gradient = CallbacksFor<Gradient>();
    PF_ArbitraryH handle = gradient.New();
    EXPECT_EQ(gradient.Print(handle), Gradient(3, glm::vec3(1.0f), glm::vec3(1.0f)).ToJSON());
    gradient.Dispose(handle);
    const auto colorSpace = CallbacksFor<GradientColorSpace>();
    handle = colorSpace.New();
    EXPECT_EQ(colorSpace.Print(handle), GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f)).ToJSON());
    colorSpace.Dispose(handle);
}

// Filling the union with 0x5A makes any write visible. For selector 11 the handler must leave
// every byte as it was, and Run must return without throwing.
TEST_F(ArbHostFixture, UnknownSelectorWritesNothing) {
    const auto callbacks = CallbacksFor<Gradient>();
    PF_ArbitraryH handle = callbacks.New();
    PF_ArbParamsExtra extra{};
    std::memset(&extra.u, 0x5A, sizeof(extra.u));
    const auto before = extra.u;
    extra.which_function = 11;
    callbacks.Run(extra);
    EXPECT_EQ(std::memcmp(&extra.u, &before, sizeof(extra.u)), 0);
    callbacks.Dispose(handle);
}

// A null handle passed to Dispose must be ignored rather than raising an error.
TEST_F(ArbHostFixture, DisposeOfNullDoesNothing) {
    const auto callbacks = CallbacksFor<Ramp>();
    EXPECT_NO_THROW(callbacks.Dispose(nullptr));
}

// Each case makes one named host call fail with out-of-memory during Copy. The error code and the
// handler's message must reach the host, and the live count must not grow.
TEST_F(ArbHostFixture, HostMemoryFailuresReachTheHost) {
    const auto callbacks = CallbacksFor<Gradient>();
    PF_ArbitraryH source = callbacks.New();
    const size_t before = LiveHandles();
    struct Case {
        const char* call;
        const char* message;
    };
    for (const Case& c : {Case{"host_new_handle", "Failed to allocate the handle of size"},
                          Case{"host_lock_handle", "Failed to lock the handle"}}) {
        // Once mode fails only the next call of that name, so each case is armed again before its
        // own Copy.
        mHost.Calls().FailCall(c.call, PF_Err_OUT_OF_MEMORY, host::FaultMode::Once);
        try {
            PF_ArbitraryH copy = callbacks.Copy(source);
            ADD_FAILURE() << c.call << " did not fail";
            callbacks.Dispose(copy);
        } catch (const host::ArbCallError& e) {
            EXPECT_EQ(e.GetErr(), PF_Err_OUT_OF_MEMORY) << c.call;
            EXPECT_THAT(e.GetMessage(), HasSubstr(c.message));
        }
        EXPECT_EQ(LiveHandles(), before) << c.call;
    }
    // A failure to lock a handle the host passed in.
    mHost.Calls().FailCall("host_lock_handle", PF_Err_OUT_OF_MEMORY, host::FaultMode::Once);
    // Print locks the handle the host passed in. After the failed lock its count must still be 0,
    // so the error path leaves nothing locked.
    EXPECT_THROW((void)callbacks.Print(source), host::ArbCallError);
    EXPECT_EQ(mHost.Handles().GetLockCount(source), 0);
    callbacks.Dispose(source);
}

TEST_F(ArbHostFixture, MissingHandlerOrResultPointerIsAnError) {
    // Callbacks built with a null handler; New through them must throw rather than return a
    // handle.
    host::ArbCallbacks noHandler(*mInstance, 1, nullptr);
    EXPECT_THROW((void)noHandler.New(), host::ArbCallError);
    const auto callbacks = CallbacksFor<Ramp>();
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_NEW_FUNC;
    const size_t before = LiveHandles();
    // The extra is zero-initialized, so arbPH is null and NEW has nowhere to store its result. Run
    // must throw and allocate nothing.
    EXPECT_THROW(callbacks.Run(extra), host::ArbCallError);
    EXPECT_EQ(LiveHandles(), before);
}

// Eight-byte buffers, which the test treats as too small for a gradient's flat and printed forms.
// Each call must throw, and the fill bytes prove nothing was written.
TEST_F(ArbHostFixture, SmallFlattenOrPrintBufferIsRefused) {
    const auto callbacks = CallbacksFor<Gradient>();
    PF_ArbitraryH handle = callbacks.New();
    std::vector<uint8_t> buffer(8, 0xEE);
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_FLATTEN_FUNC;
    extra.u.flatten_func_params.arbH = handle;
    extra.u.flatten_func_params.buf_sizeLu = static_cast<A_u_long>(buffer.size());
    extra.u.flatten_func_params.flat_dataPV = buffer.data();
    EXPECT_THROW(callbacks.Run(extra), host::ArbCallError);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));

    std::vector<A_char> text(8, 'x');
    PF_ArbParamsExtra print{};
    print.which_function = PF_Arbitrary_PRINT_FUNC;
    print.u.print_func_params.arbH = handle;
    print.u.print_func_params.print_sizeLu = static_cast<A_u_long>(text.size());
    print.u.print_func_params.print_bufferPC = text.data();
    EXPECT_THROW(callbacks.Run(print), host::ArbCallError);
    EXPECT_EQ(text, std::vector<A_char>(8, 'x'));
    callbacks.Dispose(handle);
}

}  // namespace
}  // namespace nq
