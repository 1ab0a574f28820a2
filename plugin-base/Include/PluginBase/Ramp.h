#pragma once

// A curve y = f(x) over x in [0, 1], given by keys (x, y) and one
// interpolation for all segments: the value of a Custom parameter of type
// "Ramp". The packer samples it, the ramp editor edits a copy, and the host
// keeps it in the project as the binary record written by ToBin:
//
//   offset  size  field (little-endian, no header, no padding)
//   0       4     int32 type
//   4       4     int32 interpolation
//   8       4     int32 key count
//   12+8i   4     float32 x of key i (ascending)
//   16+8i   4     float32 y of key i
//
// A plain value: copy it freely; it holds no host resources.

#include <cstddef>
#include <cstdint>
#include <map>

#include <PluginBase/Parameters/CustomBase.h>

namespace nq {

class Ramp : public CustomBase {
public:
    using Keys = std::map<float, float>;

    // How every segment between two keys is filled.
    static constexpr int kInterpolationEased = 0;     // cosine ease
    static constexpr int kInterpolationLinear = 1;
    static constexpr int kInterpolationConstant = 2;  // left key's y up to the next key
    static constexpr int kInterpolationBezier = 3;    // tangents from the neighbouring keys

    // Keys (0, y0) and (1, y1); interpolation linear for type 1, eased otherwise.
    Ramp(int type, float y0, float y1);
    Ramp(const Ramp&) = default;
    Ramp& operator=(const Ramp&) = default;

    std::string TypeName() const override;
    Ptr Clone() const override;
    Ptr Interpolate(const CustomBase& other, double t) const override;
    bool Equals(const CustomBase& other) const override;
    std::string ToJSON() const override;
    void FromJSON(std::string_view text) override;

    // The curve at x, clamped to [0, 1]; 1 without keys.
    float GetValue(float x) const;

    // This ramp becomes a.Interpolate(b, t): a's type and interpolation,
    // the interpolated keys.
    void InterpolateKeys(double t, const Ramp& a, const Ramp& b);

    // Size of the binary record; writes it when dst is not null (the caller
    // provides that many bytes).
    size_t ToBin(uint8_t* dst) const;
    // Replaces the value from a binary record; a record too short for its
    // key count or a key at a position that is not finite throws "Failed to
    // deserialize a ramp", leaving the fields read so far.
    void FromBin(size_t size, const uint8_t* bytes);

    int GetType() const { return mType; }
    void SetType(int type) { mType = type; }
    int GetInterpolation() const { return mInterpolation; }
    void SetInterpolation(int interpolation) { mInterpolation = interpolation; }
    const Keys& GetKeys() const { return mKeys; }
    Keys& GetKeys() { return mKeys; }

private:
    float GetBezierValue(Keys::const_iterator left, Keys::const_iterator right, float x) const;

    int32_t mType = 0;
    int32_t mInterpolation = kInterpolationEased;
    Keys mKeys;
};

}  // namespace nq
