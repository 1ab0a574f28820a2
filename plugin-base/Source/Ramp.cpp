/*
 * A ramp maps a position to a value in [0, 1] through keys sorted by position. Neighbouring keys
 * are joined by eased, linear, constant or Bezier interpolation. Ramps convert to and from a JSON
 * text and a little-endian binary record, blend with another ramp, and compare within a tolerance.
 * Both readers build the new type, interpolation and keys before assigning any of them. GetValue
 * answers for any number of keys, including none.
 */
#include <PluginBase/Ramp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <typeinfo>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <PluginBase/Exception.h>

#include "Parameters/CustomValueJSON.h"

namespace nq {

namespace {

constexpr float kPi = 3.1415927f;
// The header holds three 32-bit fields: type, interpolation and key count. Each key then takes two
// 32-bit floats.
constexpr size_t kHeaderSize = 12;
constexpr size_t kKeySize = 8;

// The least significant byte is written first whatever the host's byte order, so a record reads
// back the same on any machine.
void WriteU32(uint8_t* dst, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        dst[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t ReadU32(const uint8_t* src) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(src[i]) << (8 * i);
    }
    return value;
}

float CubicBezier(float s, float c0, float c1, float c2, float c3) {
    const float r = 1.0f - s;
    return r * r * r * c0 + 3.0f * r * r * s * c1 + 3.0f * r * s * s * c2 + s * s * s * c3;
}

}  // namespace

// Type 1 starts with linear interpolation and every other type with eased. The two keys sit at
// positions 0 and 1.
Ramp::Ramp(int type, float y0, float y1)
    : mType(type), mInterpolation(type == 1 ? kInterpolationLinear : kInterpolationEased), mKeys{{0.0f, y0}, {1.0f, y1}} {}

std::string Ramp::TypeName() const {
    return "Ramp";
}

CustomBase::Ptr Ramp::Clone() const {
    return MakePtr<Ramp>(*this);
}

// other must be a Ramp, because the reference dynamic_cast throws std::bad_cast otherwise. The
// copy's keys are replaced by InterpolateKeys, and its type and interpolation come from this ramp.
CustomBase::Ptr Ramp::Interpolate(const CustomBase& other, double t) const {
    const auto& b = dynamic_cast<const Ramp&>(other);
    auto result = MakePtr<Ramp>(*this);
    static_cast<Ramp&>(*result).InterpolateKeys(t, *this, b);
    return result;
}

void Ramp::InterpolateKeys(double t, const Ramp& a, const Ramp& b) {
    if (std::isnan(t)) {
        // A NaN position cannot be ordered in the key map.
        NQ_THROW("Failed to interpolate ramps at a factor that is not a number");
    }
    const float tf = static_cast<float>(t);
    const float w = 1.0f - tf;
    Keys keys;
    // Example with t = 0.25 and an empty a: a key (0.5, 0.2) of b becomes 0.25 * 0.2 + 0.75 = 0.8.
    if (a.mKeys.empty()) {
        // A ramp without keys counts as the constant 1.
        for (const auto& [x, y] : b.mKeys) {
            keys[x] = tf * y + w;
        }
    } else if (b.mKeys.empty()) {
        for (const auto& [x, y] : a.mKeys) {
            keys[x] = w * y + tf;
        }
    } else {
        // Pair by index; the surplus keys of the longer ramp pair with the
        // other's last key.
        const std::vector<std::pair<float, float>> ka(a.mKeys.begin(), a.mKeys.end());
        const std::vector<std::pair<float, float>> kb(b.mKeys.begin(), b.mKeys.end());
        const size_t count = std::max(ka.size(), kb.size());
        for (size_t i = 0; i < count; ++i) {
            const auto& [xa, ya] = ka[std::min(i, ka.size() - 1)];
            const auto& [xb, yb] = kb[std::min(i, kb.size() - 1)];
            // Positions are blended as well as values. Example with t = 0.5, a = {(0,0),(1,1)} and
            // b = {(0,1),(0.5,0),(1,1)}: index 0 gives (0, 0.5); a's last key paired with b's
            // middle key gives (0.75, 0.5); index 2 gives (1, 1). When two blended positions
            // coincide, the later index's value stays.
            keys[w * xa + tf * xb] = w * ya + tf * yb;
        }
    }
    mType = a.mType;
    mInterpolation = a.mInterpolation;
    mKeys = std::move(keys);
}

bool Ramp::Equals(const CustomBase& other) const {
    const auto& b = dynamic_cast<const Ramp&>(other);
    if (mKeys.size() != b.mKeys.size() || mType != b.mType || mInterpolation != b.mInterpolation) {
        return false;
    }
    for (const auto& [x, y] : mKeys) {
        const auto found = b.mKeys.find(x);
        // Positions must match exactly; only values use the tolerance. A NaN difference fails the
        // test.
        if (found == b.mKeys.end() || !(std::fabs(found->second - y) <= customjson::kEqualityTolerance)) {
            return false;
        }
    }
    return true;
}

std::string Ramp::ToJSON() const {
    nlohmann::json keys = nlohmann::json::array();
    for (const auto& [x, y] : mKeys) {
        keys.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
    nlohmann::json document = nlohmann::json::object();
    document["interpolation"] = mInterpolation;
    document["keys"] = std::move(keys);
    document["type"] = mType;
    return document.dump();
}

void Ramp::FromJSON(std::string_view text) {
    if (text.empty()) {
        // An empty text resets the ramp to type 0 with eased interpolation and the value 1 at
        // positions 0 and 1.
        FromJSON(Ramp(0, 1.0f, 1.0f).ToJSON());
        return;
    }
    // Everything is read before anything is assigned: a refused text leaves
    // the ramp as it was.
    const nlohmann::json document = customjson::Parse(text);
    const int32_t type = customjson::ReadInt32(customjson::Member(document, "type"), "ramp type");
    const int32_t interpolation =
        customjson::ReadInt32(customjson::Member(document, "interpolation"), "ramp interpolation");
    Keys keys;
    size_t index = 0;
    for (const auto& element : customjson::ReadArray(customjson::Member(document, "keys"))) {
        customjson::ReadArray(element);
        // element.at throws when a key holds fewer than two elements.
        const float y = customjson::ReadFloat(element.at(1), fmt::format("ramp key {} value", index));
        const float x = customjson::ReadFloat(element.at(0), fmt::format("ramp key {} position", index));
        keys.emplace(x, y);  // the first of equal positions wins
        ++index;
    }
    mType = type;
    mInterpolation = interpolation;
    mKeys = std::move(keys);
}

float Ramp::GetValue(float x) const {
    if (mKeys.empty()) {
        return 1.0f;
    }
    // right is the first key strictly after x. So x exactly on a key uses that key as left with f
    // = 0, and x before the first key, or at or after the last, takes that end key's value.
    const auto right = mKeys.upper_bound(x);
    float y = 0.0f;
    if (right == mKeys.begin()) {
        y = right->second;
    } else if (right == mKeys.end()) {
        y = std::prev(right)->second;
    } else {
        const auto left = std::prev(right);
        const float f = (x - left->first) / (right->first - left->first);
        switch (mInterpolation) {
        case kInterpolationEased:
            // Example with keys (0,0) and (1,1): at x = 0.25, linear gives 0.25 but eased gives
            // 0.5 - 0.5 * cos(pi / 4) ≈ 0.146. Both give 0.5 at x = 0.5.
            y = left->second + (0.5f - 0.5f * std::cos(kPi * f)) * (right->second - left->second);
            break;
        case kInterpolationLinear:
            y = left->second + f * (right->second - left->second);
            break;
        case kInterpolationConstant:
            y = left->second;
            break;
        case kInterpolationBezier:
            y = GetBezierValue(left, right, x);
            break;
        default:
            // An unknown interpolation returns 1 straight away, skipping the clamp below.
            return 1.0f;
        }
    }
    // NaN becomes 1.
    if (!(y < 1.0f)) {
        return 1.0f;
    }
    return y > 0.0f ? y : 0.0f;
}

float Ramp::GetBezierValue(Keys::const_iterator left, Keys::const_iterator right, float x) const {
    const glm::vec2 p0(left->first, left->second);
    const glm::vec2 p3(right->first, right->second);
    // At the first or last key, the missing outer neighbour is replaced by the key itself.
    const glm::vec2 pp = left == mKeys.begin() ? p0 : glm::vec2(std::prev(left)->first, std::prev(left)->second);
    const auto next = std::next(right);
    const glm::vec2 pn = next == mKeys.end() ? p3 : glm::vec2(next->first, next->second);

    // Each handle points along the line through its key's two neighbours;
    // both share the length factor 0.3 x chord.
    const float chord = glm::length(p3 - p0);
    const float k = 0.3f * chord;
    const glm::vec2 p1 = p0 + (k / (glm::length(p0 - pp) + chord)) * (p3 - pp);
    // Example: with only keys (0,0) and (1,1), both neighbours fall back to the ends and the chord
    // is about 1.414, so the handles land at (0.3, 0.3) and (0.7, 0.7).
    const glm::vec2 p2 = p3 - (k / (glm::length(pn - p3) + chord)) * (pn - p0);

    const auto bx = [&](float s) { return CubicBezier(s, p0.x, p1.x, p2.x, p3.x); };
    constexpr float kTolerance = 0.001f;
    float s = 0.0f;
    if (x <= p0.x + kTolerance) {
        s = 0.0f;
    } else if (x >= p3.x - kTolerance) {
        s = 1.0f;
    } else {
        // At most five halvings, then one linear step inside the bracket.
        float s0 = 0.0f, x0 = p0.x, s1 = 0.5f, x1 = bx(0.5f);
        // The first split at s = 0.5 keeps the half whose end x values surround x. Each later step
        // does the same with the midpoint.
        if (!(x1 > x)) {
            s0 = 0.5f;
            x0 = x1;
            s1 = 1.0f;
            x1 = p3.x;
        }
        for (int depth = 1;; ++depth) {
            if (x0 + kTolerance >= x) {
                s = s0;
                break;
            }
            if (x >= x1 - kTolerance) {
                s = s1;
                break;
            }
            if (depth >= 5) {
                s = s0 + (x - x0) / (x1 - x0) * (s1 - s0);
                break;
            }
            const float sm = (s0 + s1) * 0.5f;
            const float xm = bx(sm);
            if (xm > x) {
                s1 = sm;
                x1 = xm;
            } else {
                s0 = sm;
                x0 = xm;
            }
        }
    }
    // The parameter found for x is evaluated on the y components, so x is matched only within the
    // tolerance.
    return CubicBezier(s, p0.y, p1.y, p2.y, p3.y);
}

size_t Ramp::ToBin(uint8_t* dst) const {
    // With a null dst it only returns the size, e.g. 12 + 8 * 3 = 36 bytes for three keys, so
    // callers can size a buffer first.
    const size_t size = kHeaderSize + kKeySize * mKeys.size();
    if (dst) {
        WriteU32(dst, static_cast<uint32_t>(mType));
        WriteU32(dst + 4, static_cast<uint32_t>(mInterpolation));
        WriteU32(dst + 8, static_cast<uint32_t>(mKeys.size()));
        uint8_t* key = dst + kHeaderSize;
        for (const auto& [x, y] : mKeys) {
            WriteU32(key, std::bit_cast<uint32_t>(x));
            WriteU32(key + 4, std::bit_cast<uint32_t>(y));
            key += kKeySize;
        }
    }
    return size;
}

void Ramp::FromBin(size_t size, const uint8_t* bytes) {
    // Null bytes count as an empty record, so the first read throws.
    if (!bytes) {
        size = 0;
    }
    const auto read = [size, bytes](size_t offset, std::string_view what) {
        // Each field needs its four bytes inside size. Example: a 16-byte record with count 1
        // reads the position of key 0 and throws at its value, which needs 20 bytes.
        if (size < offset + 4) {
            NQ_THROW("Failed to deserialize a ramp: its {} bytes end before the {}", size, what);
        }
        return ReadU32(bytes + offset);
    };
    // Everything is read and checked before anything is assigned: a refused
    // record leaves the ramp as it was.
    const auto type = static_cast<int32_t>(read(0, "type"));
    const auto interpolation = static_cast<int32_t>(read(4, "interpolation"));
    // A count whose bit pattern is negative as int32 runs no loop and gives an empty ramp. Bytes
    // past the last key are ignored.
    const auto count = static_cast<int32_t>(read(8, "key count"));
    Keys keys;
    for (int32_t i = 0; i < count; ++i) {
        const size_t offset = kHeaderSize + kKeySize * static_cast<size_t>(i);
        const float x = std::bit_cast<float>(read(offset, fmt::format("position of key {}", i)));
        const float y = std::bit_cast<float>(read(offset + 4, fmt::format("value of key {}", i)));
        // A position that cannot be ordered would corrupt the key map; a
        // value that is not finite is not equal to itself and has no text
        // form that reads back.
        if (!std::isfinite(x)) {
            NQ_THROW("Failed to deserialize a ramp: the position of key {} is {}", i, x);
        }
        if (!std::isfinite(y)) {
            NQ_THROW("Failed to deserialize a ramp: the value of key {} is {}", i, y);
        }
        keys[x] = y;  // a repeated x keeps the last y
    }
    mType = type;
    mInterpolation = interpolation;
    mKeys = std::move(keys);
}

}  // namespace nq
