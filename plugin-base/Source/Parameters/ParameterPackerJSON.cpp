// The packs as JSON for the state dump: one object per pack, one member per
// pack member, read from the pack's bytes at the member's offset.

#include <PluginBase/Parameters/ParameterPacker.h>

#include <PluginBase/Exception.h>

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace nq {

namespace {

using MemberType = ParameterPacker::MemberType;

// memcpy reads from any offset, including ones that are not multiples of 4, without an aliasing
// violation; the caller checks the bounds.
template <typename T>
T ReadAt(std::span<const std::byte> bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

nlohmann::json ReadFloats(std::span<const std::byte> bytes, size_t offset, size_t count) {
    nlohmann::json values = nlohmann::json::array();
    for (size_t i = 0; i < count; ++i) {
        // Values sit 4 bytes apart and are widened to double for JSON.
        values.push_back(static_cast<double>(ReadAt<float>(bytes, offset + i * 4)));
    }
    return values;
}

// An array whose values all equal the first (integers exactly, floats within
// 0.00001) collapses to that value.
nlohmann::json Collapse(nlohmann::json values, bool integers) {
    if (values.empty()) {
        return values;
    }
    const nlohmann::json& first = values.front();
    for (const auto& value : values) {
        // For example [0.5, 0.5, 0.500001] collapses to 0.5, while [1, 2] stays an array; an empty
        // array is returned unchanged.
        const bool same = integers ? value.get<int32_t>() == first.get<int32_t>()
                                   : std::fabs(value.get<double>() - first.get<double>()) < 0.00001;
        if (!same) {
            return values;
        }
    }
    return first;
}

}  // namespace

// Walks packs in load order, reading each one's bytes by name from the view, and builds one object
// per pack keyed by member name.
nlohmann::json ParameterPacker::PackedToJSON(const PackedParametersView& view) const {
    nlohmann::json result = nlohmann::json::object();
    for (const auto& name : mPackNames) {
        const Pack& pack = mPacks.find(name)->second;
        const std::span<const std::byte> bytes = view.Get(name);
        nlohmann::json object = nlohmann::json::object();
        for (const Member& member : pack.mMembers) {
            const size_t offset = static_cast<size_t>(member.mOffset);
            // The view's size is checked rather than the pack's declared size, since the bytes
            // read come from the view.
            if (offset + static_cast<size_t>(member.GetByteSize()) > bytes.size()) {
                NQ_THROW("Member {} of struct {} lies outside the packed struct of {} bytes", member.mName, name,
                         bytes.size());
            }
            // Bool members are stored as int32 0 or 1, so they are read and compared as integers.
            const bool integers = member.mType == MemberType::Bool || member.mType == MemberType::Int32;
            if (member.mArraySize > 0) {
                // An array of 2 Vec3 yields 2 * 4 = 8 values, including each element's fourth
                // slot.
                const size_t count = static_cast<size_t>(member.mArraySize) * member.GetArrayElementValuesCount();
                nlohmann::json values = nlohmann::json::array();
                if (integers) {
                    for (size_t i = 0; i < count; ++i) {
                        values.push_back(ReadAt<int32_t>(bytes, offset + i * 4));
                    }
                } else {
                    values = ReadFloats(bytes, offset, count);
                }
                // Uniform arrays are written as one value, so the dump shows a single number for
                // them.
                object[member.mName] = Collapse(std::move(values), integers);
                continue;
            }
            switch (member.mType) {
            case MemberType::Bool:
            case MemberType::Int32: object[member.mName] = ReadAt<int32_t>(bytes, offset); break;
            case MemberType::Float32: object[member.mName] = static_cast<double>(ReadAt<float>(bytes, offset)); break;
            case MemberType::Vec2: object[member.mName] = ReadFloats(bytes, offset, 2); break;
            // A scalar Vec3 reads 3 floats of its 16 bytes; the fourth is left out.
            case MemberType::Vec3: object[member.mName] = ReadFloats(bytes, offset, 3); break;
            case MemberType::Vec4: object[member.mName] = ReadFloats(bytes, offset, 4); break;
            case MemberType::Mat4x4: object[member.mName] = ReadFloats(bytes, offset, 16); break;
            }
        }
        result[name] = std::move(object);
    }
    return result;
}

}  // namespace nq
