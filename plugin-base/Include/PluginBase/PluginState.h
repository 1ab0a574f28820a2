#pragma once

// The render-state blob: everything the effect's draw operation may read
// about one frame, built into one self-contained byte array before any GPU
// work starts. It begins with PluginStateHeader; the variable parts follow,
// each a contiguous run of bytes located by the header's part table
// (offsets from the blob's first byte).
//
// A blob belongs to the thread of the host call that built it. Views and
// parts borrow its bytes: they are valid while the blob lives and is not
// appended to. The header is written field by field into zeroed bytes and
// read back with memcpy, so padding is always zero (equal inputs give
// byte-identical blobs) and no field is read through a misaligned pointer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <PluginBase/CameraInfo.h>
#include <PluginBase/LightInfo.h>
#include <PluginBase/Misc/Fnv1aHash.h>

namespace nq {

class ParameterPacker;

// The names are also the keys of the state dump.
enum class PluginStatePartType : int32_t {
    CommonData = 0,        // header: GlobalTransform and MSAA
    Camera = 1,            // header: NeedCamera and Camera
    Lights = 2,            // variable parts from here on
    PackedParameters = 3,
    PreDraw = 4,
    Draw = 5,
    DrawBinary = 6,
};

inline constexpr int32_t kPluginStateVariablePartCount = 5;

struct PluginStatePartEntry {
    uint64_t mOffset = 0;  // from the blob's first byte
    uint64_t mSize = 0;
};

struct PluginStateHeader {
    glm::mat4 mGlobalTransform{1.0f};
    int32_t mMSAA = 0;
    int32_t mNeedCamera = 0;
    CameraInfo mCamera;
    int32_t mNeedLights = 0;
    // Lights, PackedParameters, PreDraw, Draw, DrawBinary.
    PluginStatePartEntry mParts[kPluginStateVariablePartCount];
};

// The table entry of a variable part type (Lights to DrawBinary); other
// types fail with "Unexpected plugin state part type of {}".
PluginStatePartEntry GetOffsetSize(const PluginStateHeader& header, PluginStatePartType type);

struct PluginStatePart {
    PluginStatePartType mType = PluginStatePartType::Lights;
    const std::byte* mData = nullptr;
    uint64_t mSize = 0;

    std::span<const std::byte> GetBytes() const { return {mData, static_cast<size_t>(mSize)}; }
};

// Read-only view of a whole blob.
class PluginStateView {
public:
    PluginStateView(const std::byte* data, uint64_t size) : mData(data), mSize(size) {}

    const std::byte* GetData() const { return mData; }
    uint64_t GetSize() const { return mSize; }

    PluginStateHeader GetHeader() const;
    // One variable part; the entry must lie inside the blob.
    PluginStatePart GetPart(PluginStatePartType type) const;
    // The Lights records, empty when the part is empty.
    std::span<const LightInfo> GetLights() const;
    // The JSON of the PreDraw or Draw part, null when the part is empty.
    nlohmann::json GetPreDrawData() const;
    nlohmann::json GetDrawData() const;
    // The header's camera when NeedCamera is set, else a default camera.
    CameraInfo GetCamera() const;
    // The whole blob as the state dump writes it; the packed blocks are read
    // with the packer's layout (null without a packer).
    nlohmann::json ToJSON(const ParameterPacker* packer) const;

private:
    nlohmann::json ParsePart(PluginStatePartType type) const;

    const std::byte* mData;
    uint64_t mSize;
};

class PluginState {
public:
    // Opens a variable part: stores the blob's size as the part's offset and,
    // on every way out (an exception included), the bytes appended since as
    // its size. Code writing a part appends through GetState().
    class PartWriter {
    public:
        PartWriter(PluginState& state, PluginStatePartType type);
        ~PartWriter();
        PartWriter(const PartWriter&) = delete;
        PartWriter& operator=(const PartWriter&) = delete;

        PluginState& GetState() const { return mState; }
        PluginStatePartType GetType() const { return mType; }
        void Append(const void* bytes, uint64_t n) { mState.Append(bytes, n); }
        std::byte* Grow(uint64_t n) { return mState.Grow(n); }

    private:
        PluginState& mState;
        PluginStatePartType mType;
        uint64_t mOffset;
    };

    // Exactly the default header.
    PluginState();

    // Extends the blob by n bytes holding a copy of the given bytes.
    void Append(const void* bytes, uint64_t n);
    // Extends the blob by n zero bytes; the pointer to the first one is valid
    // until the next Append or Grow.
    std::byte* Grow(uint64_t n);

    const std::byte* GetData() const { return mBytes.data(); }
    uint64_t GetSize() const { return mBytes.size(); }
    PluginStateView GetView() const { return {mBytes.data(), mBytes.size()}; }

    PluginStateHeader GetHeader() const { return GetView().GetHeader(); }

    // Header fields, written in place so that padding stays zero.
    void SetGlobalTransform(const glm::mat4& transform);
    void SetMSAA(bool enabled);
    void SetNeedCamera(bool need);
    void SetCamera(const CameraInfo& camera);
    void SetNeedLights(bool need);
    void SetPartEntry(PluginStatePartType type, const PluginStatePartEntry& entry);

private:
    template <typename T>
    void WriteAt(size_t offset, const T& value);

    std::vector<std::byte> mBytes;
};

// The directory of the PackedParameters part: the struct names in directory
// order and a map from name to the struct's bytes, both pointing into the
// part. It must not outlive the blob.
class PackedParametersView {
public:
    using StructMap = std::unordered_map<std::string_view, std::span<const std::byte>, Fnv1aHash, std::equal_to<>>;

    explicit PackedParametersView(const PluginStatePart& part);

    const std::vector<std::string_view>& GetNames() const { return mNames; }
    // The struct of that name; a name the directory does not hold fails.
    std::span<const std::byte> Get(std::string_view name) const;

private:
    std::vector<std::string_view> mNames;
    StructMap mStructs;
};

namespace PackedParameters {
// Reads the directory at the part's start: u64 count, then per struct u64
// nameOffset, nameLength, dataOffset, size (offsets from the part's first
// byte). Every entry must lie inside the part.
void ListStructs(std::span<const std::byte> part, std::vector<std::string_view>& names,
                 PackedParametersView::StructMap& structs);
}  // namespace PackedParameters

}  // namespace nq
