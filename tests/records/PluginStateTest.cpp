/*
 * Builds plugin state blobs from a source and reads them back through views: a fixed header, then
 * the requested parts, each found through an offset and size entry. FakeSource supplies every
 * piece and counts camera and light queries, so tests can see which ones the builder asks for.
 * WritePacked produces the packed-parameters directory that PackedParametersView parses. The tests
 * check the worked layout offsets, that the listing order does not change the bytes, and that
 * unknown part types and out-of-range entries are refused.
 */
#include <PluginBase/PluginState.h>
#include <PluginBase/PluginStateBuilder.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace {

using nq::PluginStatePartType;
using Type = nq::PluginStatePartType;

// Reads through memcpy, so any alignment works. Directory words are read at odd addresses when a
// part starts at an odd offset.
uint64_t ReadU64(const std::byte* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// One named struct and its raw bytes for the packed-parameters part.
struct PackedStruct {
    std::string mName;
    std::vector<std::byte> mData;
};

// Writes a packed-parameters part in its directory layout, as the packer
// does: count, entries, names, then the structs' data.
void WritePacked(nq::PluginState::PartWriter& writer, const std::vector<PackedStruct>& structs) {
    // Offsets are counted from the start of the part. Example for "A" (16 bytes) and "BC" (32
    // bytes): names start at 8 + 64 = 72 and data at 75. The entries are then {72, 1, 75, 16} and
    // {73, 2, 91, 32}.
    const uint64_t count = structs.size();
    uint64_t nameOffset = 8 + 32 * count;
    uint64_t dataOffset = nameOffset;
    for (const auto& s : structs) {
        dataOffset += s.mName.size();
    }
    writer.Append(&count, sizeof(count));
    for (const auto& s : structs) {
        const uint64_t entry[4] = {nameOffset, s.mName.size(), dataOffset, s.mData.size()};
        writer.Append(entry, sizeof(entry));
        nameOffset += s.mName.size();
        dataOffset += s.mData.size();
    }
    for (const auto& s : structs) {
        // Names are written back to back with no terminators. Entries therefore carry each name's
        // length.
        writer.Append(s.mName.data(), s.mName.size());
    }
    for (const auto& s : structs) {
        // Data goes through Grow and then a copy, while the directory and names go through Append,
        // so both writer paths are used.
        std::byte* data = writer.Grow(s.mData.size());
        std::memcpy(data, s.mData.data(), s.mData.size());
    }
}

// Byte i holds first + i, cut to its low eight bits. For example, Bytes(3, 7) gives 7, 8, 9.
std::vector<std::byte> Bytes(size_t size, uint8_t first) {
    std::vector<std::byte> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = std::byte(first + i);
    }
    return bytes;
}

// Returns its public fields as the state's pieces. The camera and light getters count their calls,
// which is how tests check that the Need flags are honoured.
class FakeSource final : public nq::PluginStateSource {
public:
    glm::mat4 GetGlobalTransform() override { return mTransform; }
    bool IsAntiAliasingEnabled() override { return mMSAA; }
    bool NeedCamera() override { return mNeedCamera; }
    nq::CameraInfo GetCamera() override {
        ++mCameraCalls;
        return mCamera;
    }
    bool NeedLights() override { return mNeedLights; }
    std::vector<nq::LightInfo> GetLights() override {
        ++mLightsCalls;
        return mLights;
    }
    void PackParameters(nq::PluginState::PartWriter& writer) override { WritePacked(writer, mPacked); }
    nlohmann::json GetPreDrawData() override { return mPreDraw; }
    nlohmann::json GetDrawData() override { return mDraw; }
    void WriteDrawBinary(nq::PluginState::PartWriter& writer) override {
        writer.Append(mDrawBinary.data(), mDrawBinary.size());
    }

    // Not the identity, so a copied transform can be told apart from the header's default.
    glm::mat4 mTransform = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    bool mMSAA = true;
    bool mNeedCamera = true;
    nq::CameraInfo mCamera = [] {
        nq::CameraInfo camera;
        camera.mView = glm::mat4(2.0f);
        camera.mCameraType = nq::CameraType::Perspective;
        camera.mFocalLength = 1200.0f;
        camera.mAperture = {36.0f, 24.0f};
        return camera;
    }();
    bool mNeedLights = true;
    std::vector<nq::LightInfo> mLights = [] {
        std::vector<nq::LightInfo> lights(2);
        lights[0].mType = nq::LightType::Point;
        lights[0].mColor = {1.0f, 0.5f, 0.25f, 1.0f};
        lights[1].mType = nq::LightType::Spot;
        lights[1].mConeAngle = 45.0f;
        return lights;
    }();
    // These two structs produce the offsets checked in PackedParametersWorkedOffsets.
    std::vector<PackedStruct> mPacked = {{"A", Bytes(16, 1)}, {"BC", Bytes(32, 100)}};
    nlohmann::json mPreDraw = {{"UseEnvMap", true}, {"ColorSpace", "RGB"}};
    nlohmann::json mDraw = {{"ObjModel", "model.obj"}};
    std::vector<std::byte> mDrawBinary = Bytes(3, 7);
    int mCameraCalls = 0;
    int mLightsCalls = 0;
};

// Every known type, in the order the builder lays them out. It serves as the reference for the
// order-independence test.
const std::vector<Type> kAllTypes = {Type::CommonData, Type::Camera,     Type::Lights,    Type::PackedParameters,
                                     Type::PreDraw,    Type::Draw,       Type::DrawBinary};

// Copies the whole blob, header included.
std::vector<std::byte> BlobBytes(const nq::PluginState& state) {
    return {state.GetData(), state.GetData() + state.GetSize()};
}

TEST(PluginState, DefaultIsExactlyTheDefaultHeader) {
    const nq::PluginState state;
    ASSERT_EQ(state.GetSize(), sizeof(nq::PluginStateHeader));
    const nq::PluginStateHeader header = state.GetHeader();
    EXPECT_EQ(header.mGlobalTransform, glm::mat4(1.0f));
    EXPECT_EQ(header.mMSAA, 0);
    EXPECT_EQ(header.mNeedCamera, 0);
    EXPECT_EQ(header.mCamera.mView, glm::mat4(0.0f));
    EXPECT_EQ(header.mCamera.mZoom, 1.0f);
    EXPECT_EQ(header.mNeedLights, 0);
    for (const auto& entry : header.mParts) {
        EXPECT_EQ(entry.mOffset, 0u);
        EXPECT_EQ(entry.mSize, 0u);
    }
}

// Grow returns the address just past the earlier bytes, that is the header plus 3, and fills the
// new bytes with zeros. The size grows by 3 + 4.
TEST(PluginState, AppendAndGrowExtendTheBlob) {
    nq::PluginState state;
    const char text[] = "abc";
    state.Append(text, 3);
    std::byte* grown = state.Grow(4);
    EXPECT_EQ(grown, state.GetData() + sizeof(nq::PluginStateHeader) + 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grown[i], std::byte{0});
    }
    EXPECT_EQ(state.GetSize(), sizeof(nq::PluginStateHeader) + 7);
    EXPECT_EQ(std::memcmp(state.GetData() + sizeof(nq::PluginStateHeader), "abc", 3), 0);
}

// The writer records its part's entry even when the scope is left by an exception. The entry here
// starts after "xx" and covers the 5 bytes appended.
TEST(PluginState, PartWriterRecordsOffsetAndSizeEvenWhenItsWriterThrows) {
    nq::PluginState state;
    state.Append("xx", 2);
    try {
        nq::PluginState::PartWriter writer(state, Type::Draw);
        writer.Append("12345", 5);
        throw std::runtime_error("hook failed");
    } catch (const std::runtime_error&) {
    }
    const nq::PluginStatePart part = state.GetView().GetPart(Type::Draw);
    EXPECT_EQ(part.mData, state.GetData() + sizeof(nq::PluginStateHeader) + 2);
    EXPECT_EQ(part.mSize, 5u);
}

TEST(PluginState, PreDrawAloneIsTheHeaderFollowedByItsText) {
    FakeSource source;
    source.mPreDraw = {{"Name", "Grüße"}, {"Count", 2}};
    const std::vector<Type> types = {Type::PreDraw};
    const nq::PluginState state = nq::BuildPluginState(source, types);
    // Keys come out sorted ("Count" before "Name"), and the non-ASCII text is kept as raw UTF-8.
    const std::string text = R"({"Count":2,"Name":"Grüße"})";
    ASSERT_EQ(state.GetSize(), sizeof(nq::PluginStateHeader) + text.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.GetData()) + sizeof(nq::PluginStateHeader),
                          text.size()),
              text)
        << "compact, UTF-8 unescaped, no terminator";

    const nq::PluginStateView view = state.GetView();
    EXPECT_EQ(view.GetPreDrawData(), source.mPreDraw);
    EXPECT_TRUE(view.GetDrawData().is_null());
    EXPECT_TRUE(view.GetLights().empty());
    for (const Type type : {Type::Lights, Type::PackedParameters, Type::Draw, Type::DrawBinary}) {
        const nq::PluginStatePartEntry entry = nq::GetOffsetSize(view.GetHeader(), type);
        EXPECT_EQ(entry.mOffset, 0u) << int(type);
        EXPECT_EQ(entry.mSize, 0u) << int(type);
    }
    // The camera is never queried when neither CommonData nor Camera is asked for.
    EXPECT_EQ(source.mCameraCalls, 0);
    EXPECT_EQ(view.GetHeader().mGlobalTransform, glm::mat4(1.0f)) << "CommonData was not asked for";
}

TEST(PluginState, AllPartsReadBack) {
    FakeSource source;
    const nq::PluginState state = nq::BuildPluginState(source, kAllTypes);
    const nq::PluginStateView view = state.GetView();
    const nq::PluginStateHeader header = view.GetHeader();
    EXPECT_EQ(header.mGlobalTransform, source.mTransform);
    EXPECT_EQ(header.mMSAA, 1);
    EXPECT_EQ(header.mNeedCamera, 1);
    EXPECT_EQ(view.GetCamera().mFocalLength, 1200.0f);
    EXPECT_EQ(view.GetCamera().mAperture.mVertical, 24.0f);

    const auto lights = view.GetLights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].mType, nq::LightType::Point);
    EXPECT_EQ(lights[0].mColor, glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(lights[1].mConeAngle, 45.0f);
    // CommonData and Camera live inside the header, so Lights is the first part after it.
    EXPECT_EQ(view.GetPart(Type::Lights).mData, state.GetData() + sizeof(nq::PluginStateHeader))
        << "parts follow the header in type order";

    EXPECT_EQ(view.GetPreDrawData(), source.mPreDraw);
    EXPECT_EQ(view.GetDrawData(), source.mDraw);
    const nq::PluginStatePart binary = view.GetPart(Type::DrawBinary);
    ASSERT_EQ(binary.mSize, 3u);
    // DrawBinary comes last and ends exactly at the end of the blob.
    EXPECT_EQ(binary.mData + binary.mSize, state.GetData() + state.GetSize());
    EXPECT_EQ(std::vector<std::byte>(binary.mData, binary.mData + 3), source.mDrawBinary);
}

// With both Need flags false, neither getter is called, the header keeps its default camera, and
// Lights keeps a zero entry. PackedParameters then starts directly after the header.
TEST(PluginState, WithoutCameraOrLightsTheDefaultsStay) {
    FakeSource source;
    source.mNeedCamera = false;
    source.mNeedLights = false;
    const nq::PluginState state = nq::BuildPluginState(source, kAllTypes);
    const nq::PluginStateView view = state.GetView();
    EXPECT_EQ(source.mCameraCalls, 0);
    EXPECT_EQ(source.mLightsCalls, 0);
    EXPECT_EQ(view.GetHeader().mCamera.mView, glm::mat4(0.0f));
    EXPECT_EQ(view.GetCamera().mZoom, 1.0f);
    EXPECT_TRUE(view.GetLights().empty());
    const nq::PluginStatePartEntry lights = nq::GetOffsetSize(view.GetHeader(), Type::Lights);
    EXPECT_EQ(lights.mOffset, 0u);
    EXPECT_EQ(lights.mSize, 0u);
    EXPECT_EQ(view.GetPart(Type::PackedParameters).mData, state.GetData() + sizeof(nq::PluginStateHeader));
}

// The builder writes parts by type, not by listing order. Sorted, reversed and shuffled lists all
// give identical bytes.
TEST(PluginState, ListingOrderDoesNotChangeTheBytes) {
    FakeSource source;
    const std::vector<Type> smartRenderOrder = {Type::Camera,  Type::CommonData, Type::Lights,   Type::PackedParameters,
                                                Type::PreDraw, Type::Draw,       Type::DrawBinary};
    const std::vector<Type> reversed(kAllTypes.rbegin(), kAllTypes.rend());
    const auto sorted = BlobBytes(nq::BuildPluginState(source, kAllTypes));
    EXPECT_EQ(BlobBytes(nq::BuildPluginState(source, smartRenderOrder)), sorted);
    EXPECT_EQ(BlobBytes(nq::BuildPluginState(source, reversed)), sorted);
}

TEST(PluginState, PackedParametersWorkedOffsets) {
    FakeSource source;  // structs "A" of 16 bytes and "BC" of 32 bytes
    const std::vector<Type> types = {Type::PackedParameters};
    const nq::PluginState state = nq::BuildPluginState(source, types);
    const nq::PluginStatePart part = state.GetView().GetPart(Type::PackedParameters);
    // 75 directory and name bytes, then 16 + 32 data bytes, make 123 in all.
    ASSERT_EQ(part.mSize, 75u + 16u + 32u);
    EXPECT_EQ(ReadU64(part.mData), 2u);
    // Entries at 8 and 40: nameOffset, nameLength, dataOffset, size.
    EXPECT_EQ(ReadU64(part.mData + 8), 72u);
    EXPECT_EQ(ReadU64(part.mData + 16), 1u);
    EXPECT_EQ(ReadU64(part.mData + 24), 75u);
    EXPECT_EQ(ReadU64(part.mData + 32), 16u);
    EXPECT_EQ(ReadU64(part.mData + 40), 73u);
    EXPECT_EQ(ReadU64(part.mData + 48), 2u);
    EXPECT_EQ(ReadU64(part.mData + 56), 91u);
    EXPECT_EQ(ReadU64(part.mData + 64), 32u);

    const nq::PackedParametersView view(part);
    ASSERT_EQ(view.GetNames().size(), 2u);
    EXPECT_EQ(view.GetNames()[0], "A");
    EXPECT_EQ(view.GetNames()[1], "BC");
    // Names point into the part itself rather than at copies.
    EXPECT_EQ(view.GetNames()[0].data(), reinterpret_cast<const char*>(part.mData + 72));
    EXPECT_EQ(view.GetNames()[1].data(), reinterpret_cast<const char*>(part.mData + 73));
    const auto a = view.Get("A");
    const auto bc = view.Get("BC");
    EXPECT_EQ(a.data(), part.mData + 75);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(bc.data(), part.mData + 91);
    EXPECT_EQ(bc.size(), 32u);
    EXPECT_EQ(bc[0], std::byte{100});
    // Lookup matches whole names, so "B" is not found even though "BC" starts with it.
    EXPECT_THROW(view.Get("B"), nq::Exception);
}

// Types 7 and -1 make the build throw with code 512. CommonData and Camera have no part entry, so
// reading them as parts, or writing them through a PartWriter, also throws.
TEST(PluginState, UnknownPartTypesFail) {
    FakeSource source;
    const std::vector<Type> withSeven = {Type(7), Type::Draw, Type::CommonData};
    EXPECT_NQ_THROW(nq::BuildPluginState(source, withSeven), "nq::PluginBaseCommon::MakeState",
                    "Unexpected plugin state part type 7", 512);
    const std::vector<Type> withNegative = {Type::Draw, Type(-1)};
    EXPECT_NQ_THROW(nq::BuildPluginState(source, withNegative), "nq::PluginBaseCommon::MakeState",
                    "Unexpected plugin state part type -1", 512);

    nq::PluginState state;
    for (const Type type : {Type::CommonData, Type::Camera, Type(7)}) {
        EXPECT_NQ_THROW(state.GetView().GetPart(type), "nq::GetOffsetSize",
                        fmt::format("Unexpected plugin state part type of {}", int(type)), 512);
    }
    EXPECT_NQ_THROW(nq::PluginState::PartWriter(state, Type::Camera), "nq::GetOffsetSize",
                    "Unexpected plugin state part type of 1", 512);
}

// The draw data holds bytes that are not valid UTF-8. The json type_error from serialising it
// reaches the caller.
TEST(PluginState, InvalidUtf8InDrawDataFails) {
    FakeSource source;
    source.mDraw = {{"bad", std::string("\xff\xfe")}};
    const std::vector<Type> types = {Type::Draw};
    EXPECT_THROW(nq::BuildPluginState(source, types), nlohmann::json::type_error);
}

// Refused cases: a Draw entry reaching past the blob's end, an entry whose offset plus size
// overflows 64 bits, and a view shorter than a header.
TEST(PluginStateView, RefusesPartsOutsideTheBlob) {
    nq::PluginState state;
    state.SetPartEntry(Type::Draw, {sizeof(nq::PluginStateHeader), 10});
    EXPECT_THROW(state.GetView().GetDrawData(), nq::Exception);
    state.SetPartEntry(Type::Draw, {~uint64_t(0), 2});
    EXPECT_THROW(state.GetView().GetPart(Type::Draw), nq::Exception);
    const nq::PluginStateView truncated(state.GetData(), 16);
    EXPECT_THROW(truncated.GetHeader(), nq::Exception);
}

// Each case is a directory given as 64-bit words. "count beyond the part" claims three entries,
// which would need 104 bytes where only 40 exist. The name and data cases reach past byte 40. The
// last case overflows when offset and length are added.
TEST(PackedParameters, DirectoryEntriesOutsideThePartAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint64_t> words;
    };
    const Case cases[] = {
        {"no count", {}},
        {"count beyond the part", {3, 40, 1, 41, 0}},
        {"name past the end", {1, 40, 100, 40, 0}},
        {"data past the end", {1, 40, 0, 40, 9}},
        {"offset overflowing", {1, ~uint64_t(0), 2, 40, 0}},
    };
    for (const auto& c : cases) {
        // The words are copied in one byte after the start of the vector, so every directory read
        // is misaligned.
        std::vector<std::byte> part(c.words.size() * 8 + 1);  // +1: entries land misaligned
        if (!c.words.empty()) {
            std::memcpy(part.data() + 1, c.words.data(), c.words.size() * 8);
        }
        const nq::PluginStatePart packed{Type::PackedParameters, part.data() + 1, c.words.size() * 8};
        EXPECT_THROW(nq::PackedParametersView{packed}, nq::Exception) << c.what;
    }
}

// The single appended byte makes the part start one byte later than it otherwise would. Bytes(5,
// 1) gives 1 to 5, so the last data byte is 5.
TEST(PackedParameters, ReadsAMisalignedDirectory) {
    nq::PluginState state;
    state.Append("x", 1);  // the part starts at an odd offset
    {
        nq::PluginState::PartWriter writer(state, Type::PackedParameters);
        WritePacked(writer, {{"Ramps", Bytes(5, 1)}});
    }
    const nq::PackedParametersView view(state.GetView().GetPart(Type::PackedParameters));
    ASSERT_EQ(view.GetNames().size(), 1u);
    EXPECT_EQ(view.Get("Ramps").size(), 5u);
    EXPECT_EQ(view.Get("Ramps")[4], std::byte{5});
}

}  // namespace
