/*
 * Converts gradient key maps to and from their JSON array form. Reading goes through the shared
 * readers, so wrong member types throw the library's errors and out-of-range numbers throw errors
 * that name the key index. The caller chooses how a key's type is read: Gradient reads it strictly
 * and GradientColorSpace leniently. The selected key index is also converted to and from its JSON
 * text here.
 */
#include "GradientKeyJSON.h"

#include "CustomValueJSON.h"

#include <fmt/format.h>

namespace nq::customjson {

nlohmann::json GradientKeysToJSON(const GradientKeys& keys) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [position, key] : keys) {
        nlohmann::json value = nlohmann::json::object();
        // Channels and position are widened to double before they are stored in JSON.
        value["color"] = {static_cast<double>(key.mColor.r), static_cast<double>(key.mColor.g),
                          static_cast<double>(key.mColor.b)};
        value["type"] = key.mType;
        array.push_back({static_cast<double>(position), std::move(value)});
    }
    return array;
}

GradientKeys GradientKeysFromJSON(const nlohmann::json& array, int32_t (*readType)(const nlohmann::json&)) {
    GradientKeys keys;
    size_t index = 0;
    // ReadArray here only checks that the element is an array; at(1) throws out_of_range when it
    // has fewer than two items, and further items are ignored.
    for (const auto& element : ReadArray(array)) {
        ReadArray(element);
        const nlohmann::json& value = element.at(1);
        GradientKey key;
        key.mType = readType(Member(value, "type"));
        const nlohmann::json& color = Member(value, "color");
        ReadArray(color);
        for (int i = 0; i < 3; ++i) {
            key.mColor[i] = ReadFloat(color.at(static_cast<size_t>(i)),
                                      fmt::format("gradient key {} colour channel {}", index, i));
        }
        const float position = ReadFloat(element.at(0), fmt::format("gradient key {} position", index));
        keys.emplace(position, key);
        // The index also counts elements dropped as duplicate positions, so error messages number
        // elements as they appear in the text.
        ++index;
    }
    return keys;
}

int32_t ReadStrictKeyType(const nlohmann::json& type) {
    return ReadInt32(type, "gradient key type");
}

int32_t ReadLenientKeyType(const nlohmann::json& type) {
    if (type.is_number_integer()) {
        // Only JSON integers count, so 1.0 and 5 both fall through and give 0.
        const auto value = type.get<int64_t>();
        if (value >= 0 && value <= 2) {
            return static_cast<int32_t>(value);
        }
    }
    if (type.is_string()) {
        const auto& text = type.get_ref<const std::string&>();
        if (text == "Sin") {
            return 1;
        }
        if (text == "Edge") {
            return 2;
        }
    }
    return 0;
}

int ReadInteractInfo(const std::string& text) {
    if (text.empty()) {
        return -1;
    }
    // For example, "3" gives 3, while text that is not an integer in JSON form throws.
    return ReadInt32(Parse(text), "interaction index");
}

std::string WriteInteractInfo(int index) {
    // -1 is written as empty text, so ReadInteractInfo gives -1 back.
    return index == -1 ? std::string() : nlohmann::json(index).dump();
}

}  // namespace nq::customjson
