/*
 * Stores a frame's plug-in state as one byte blob: a fixed PluginStateHeader followed by variable
 * parts whose offsets and sizes are recorded in the header's part table. PluginState writes header
 * fields in place and appends parts; a PartWriter marks where its part starts when created and
 * records the part's length when destroyed. PluginStateView reads a blob back, copying the header
 * out and checking each part's bounds before it hands out raw bytes, lights or parsed JSON. Only
 * the types from Lights to DrawBinary have table entries.
 */
#include <PluginBase/PluginState.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>

namespace nq {

namespace {

// Index of a variable part in the header's table, or -1.
int PartIndex(PluginStatePartType type) {
    // Relies on the variable types having consecutive values: Lights maps to 0, the next type to
    // 1, and so on up to DrawBinary.
    const int32_t value = static_cast<int32_t>(type);
    const int32_t first = static_cast<int32_t>(PluginStatePartType::Lights);
    const int32_t last = static_cast<int32_t>(PluginStatePartType::DrawBinary);
    return value >= first && value <= last ? value - first : -1;
}

// Index of a variable part; every other type fails as GetOffsetSize does.
int RequirePartIndex(PluginStatePartType type) {
    const int index = PartIndex(type);
    if (index < 0) {
        // Reported as coming from nq::GetOffsetSize, whichever caller hit it.
        NQ_THROW_IN("nq::GetOffsetSize", kErrInternalStructDamaged, "Unexpected plugin state part type of {}",
                    static_cast<int32_t>(type));
    }
    return index;
}

size_t PartEntryOffset(int index) {
    // The entry's offset is also its position within the blob, since the header sits at offset 0.
    return offsetof(PluginStateHeader, mParts) + static_cast<size_t>(index) * sizeof(PluginStatePartEntry);
}

}  // namespace

PluginStatePartEntry GetOffsetSize(const PluginStateHeader& header, PluginStatePartType type) {
    // Throws for any type outside the variable range.
    return header.mParts[RequirePartIndex(type)];
}

// ---------------------------------------------------------------------------
// PluginState

PluginState::PluginState() : mBytes(sizeof(PluginStateHeader)) {
    // mBytes starts as a header's worth of zero bytes, so fields and padding are zero before the
    // defaults are copied in.
    const PluginStateHeader defaults;
    SetGlobalTransform(defaults.mGlobalTransform);
    SetMSAA(false);
    SetNeedCamera(false);
    SetCamera(defaults.mCamera);
    SetNeedLights(false);
    // Every part entry starts as offset 0 and size 0, which readers treat as an empty part.
    for (int i = 0; i < kPluginStateVariablePartCount; ++i) {
        WriteAt(PartEntryOffset(i), PluginStatePartEntry{});
    }
}

template <typename T>
void PluginState::WriteAt(size_t offset, const T& value) {
    // Only trivially copyable values are copied as raw bytes; the offset counts from the start of
    // the blob and must lie within mBytes.
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(mBytes.data() + offset, &value, sizeof(T));
}

void PluginState::Append(const void* bytes, uint64_t n) {
    std::byte* target = Grow(n);
    // A zero-length append copies nothing, so bytes may then be null.
    if (n > 0) {
        std::memcpy(target, bytes, static_cast<size_t>(n));
    }
}

std::byte* PluginState::Grow(uint64_t n) {
    const size_t oldSize = mBytes.size();
    // Resize zero-fills the new bytes; the returned pointer stays valid only until the next
    // growth, which may reallocate.
    mBytes.resize(oldSize + static_cast<size_t>(n));
    return mBytes.data() + oldSize;
}

void PluginState::SetGlobalTransform(const glm::mat4& transform) {
    WriteAt(offsetof(PluginStateHeader, mGlobalTransform), transform);
}

// Flags are stored as 32-bit values of 0 or 1.
void PluginState::SetMSAA(bool enabled) { WriteAt(offsetof(PluginStateHeader, mMSAA), int32_t(enabled ? 1 : 0)); }

void PluginState::SetNeedCamera(bool need) {
    WriteAt(offsetof(PluginStateHeader, mNeedCamera), int32_t(need ? 1 : 0));
}

void PluginState::SetCamera(const CameraInfo& camera) {
    // Member by member, so padding inside the record (if any) stays zero.
    const size_t base = offsetof(PluginStateHeader, mCamera);
    WriteAt(base + offsetof(CameraInfo, mView), camera.mView);
    WriteAt(base + offsetof(CameraInfo, mCameraType), camera.mCameraType);
    WriteAt(base + offsetof(CameraInfo, mFocalLength), camera.mFocalLength);
    WriteAt(base + offsetof(CameraInfo, mNear), camera.mNear);
    WriteAt(base + offsetof(CameraInfo, mFar), camera.mFar);
    WriteAt(base + offsetof(CameraInfo, mZoom), camera.mZoom);
    WriteAt(base + offsetof(CameraInfo, mIsMSAA), camera.mIsMSAA);
    WriteAt(base + offsetof(CameraInfo, mDOFEnabled), camera.mDOFEnabled);
    WriteAt(base + offsetof(CameraInfo, mDOFFocusDistance), camera.mDOFFocusDistance);
    WriteAt(base + offsetof(CameraInfo, mDOFAperture), camera.mDOFAperture);
    WriteAt(base + offsetof(CameraInfo, mDOFBlurLevel), camera.mDOFBlurLevel);
    WriteAt(base + offsetof(CameraInfo, mUseAperture), camera.mUseAperture);
    WriteAt(base + offsetof(CameraInfo, mAperture) + offsetof(CameraAperture, mHorizontal),
            camera.mAperture.mHorizontal);
    WriteAt(base + offsetof(CameraInfo, mAperture) + offsetof(CameraAperture, mVertical),
            camera.mAperture.mVertical);
}

void PluginState::SetNeedLights(bool need) {
    WriteAt(offsetof(PluginStateHeader, mNeedLights), int32_t(need ? 1 : 0));
}

void PluginState::SetPartEntry(PluginStatePartType type, const PluginStatePartEntry& entry) {
    const int index = RequirePartIndex(type);
    WriteAt(PartEntryOffset(index) + offsetof(PluginStatePartEntry, mOffset), entry.mOffset);
    WriteAt(PartEntryOffset(index) + offsetof(PluginStatePartEntry, mSize), entry.mSize);
}

// ---------------------------------------------------------------------------
// PartWriter

PluginState::PartWriter::PartWriter(PluginState& state, PluginStatePartType type)
    : mState(state), mType(type), mOffset(state.GetSize()) {
    // The part starts at the current end of the blob with size 0; SetPartEntry throws here for a
    // type that has no table entry.
    mState.SetPartEntry(mType, {mOffset, 0});
}

PluginState::PartWriter::~PartWriter() {
    // Cannot fail: the type was checked by the constructor.
    const int index = PartIndex(mType);
    const size_t entry = PartEntryOffset(index);
    // The size counts everything appended since construction. A writer for the same type created
    // later overwrites this entry, leaving the earlier bytes in the blob unreferenced.
    mState.WriteAt(entry + offsetof(PluginStatePartEntry, mSize), uint64_t(mState.GetSize() - mOffset));
}

// ---------------------------------------------------------------------------
// PluginStateView

PluginStateHeader PluginStateView::GetHeader() const {
    // A null or short blob throws before any header byte is read.
    if (!mData || mSize < sizeof(PluginStateHeader)) {
        NQ_THROW("The plugin state of {} bytes is shorter than its header of {} bytes", mSize,
                 sizeof(PluginStateHeader));
    }
    PluginStateHeader header;
    // Copied out rather than cast, so mData needs no particular alignment.
    std::memcpy(static_cast<void*>(&header), mData, sizeof(PluginStateHeader));
    return header;
}

PluginStatePart PluginStateView::GetPart(PluginStatePartType type) const {
    const PluginStatePartEntry entry = GetOffsetSize(GetHeader(), type);
    // Two comparisons keep offset plus size from overflowing. Example: in a 100-byte state, offset
    // 90 with size 20 fails because 20 exceeds 100 - 90 = 10.
    if (entry.mOffset > mSize || entry.mSize > mSize - entry.mOffset) {
        NQ_THROW("Plugin state part {} at offset {} with size {} lies outside the state of {} bytes",
                 static_cast<int32_t>(type), entry.mOffset, entry.mSize, mSize);
    }
    return {type, mData + entry.mOffset, entry.mSize};
}

std::span<const LightInfo> PluginStateView::GetLights() const {
    const PluginStatePart part = GetPart(PluginStatePartType::Lights);
    // A part that was never written keeps the entry {0, 0} and yields no lights.
    if (part.mSize == 0) {
        return {};
    }
    // The span points into the blob directly, so the size must be a whole number of records and
    // the data aligned for LightInfo.
    if (part.mSize % sizeof(LightInfo) != 0 ||
        reinterpret_cast<uintptr_t>(part.mData) % alignof(LightInfo) != 0) {
        NQ_THROW("The lights part of {} bytes is not an aligned array of {}-byte light records", part.mSize,
                 sizeof(LightInfo));
    }
    return {reinterpret_cast<const LightInfo*>(part.mData), static_cast<size_t>(part.mSize / sizeof(LightInfo))};
}

nlohmann::json PluginStateView::ParsePart(PluginStatePartType type) const {
    const PluginStatePart part = GetPart(type);
    // Only an unwritten part is empty; a written null value is four bytes and is parsed like any
    // other text.
    if (part.mSize == 0) {
        return nullptr;
    }
    return ParseJson(std::string_view(reinterpret_cast<const char*>(part.mData), static_cast<size_t>(part.mSize)));
}

nlohmann::json PluginStateView::GetPreDrawData() const { return ParsePart(PluginStatePartType::PreDraw); }

nlohmann::json PluginStateView::GetDrawData() const { return ParsePart(PluginStatePartType::Draw); }

CameraInfo PluginStateView::GetCamera() const {
    const PluginStateHeader header = GetHeader();
    // A state without a camera reports a default CameraInfo, whatever the header holds.
    return header.mNeedCamera != 0 ? header.mCamera : CameraInfo{};
}

}  // namespace nq
