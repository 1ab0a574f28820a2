#pragma once

// Readers of the keys of a parameter entry. Keys of the form {"value": X}
// are optional unless required; a present one must carry "value".

#include <PluginBase/Exception.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "CustomValueJSON.h"

namespace nq::detail {

inline std::string EntryName(const nlohmann::json& entry) {
    return entry.is_object() ? entry.value("fullName", std::string("(unnamed)")) : std::string("(unnamed)");
}

// A value of an entry's key as T. Integers and floats are checked against
// int32 and float: a number beyond them throws naming the entry, the key and
// the number rather than being converted with undefined behaviour; other
// types are the JSON library's conversions, with its own errors.
template <typename T>
T ReadKeyValue(const nlohmann::json& value, const nlohmann::json& entry, std::string_view key) {
    if constexpr (std::is_same_v<T, int32_t>) {
        return customjson::ReadInt32(value, fmt::format("key \"{}\" of parameter entry {}", key, EntryName(entry)));
    } else if constexpr (std::is_same_v<T, float>) {
        return customjson::ReadFloat(value, fmt::format("key \"{}\" of parameter entry {}", key, EntryName(entry)));
    } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
        std::vector<int32_t> result;
        for (const auto& element : customjson::ReadArray(value)) {
            result.push_back(customjson::ReadInt32(
                element, fmt::format("element {} of key \"{}\" of parameter entry {}", result.size(), key,
                                     EntryName(entry))));
        }
        return result;
    } else {
        static_assert(!std::is_arithmetic_v<T> || std::is_same_v<T, bool> || std::is_same_v<T, double>,
                      "integers are read as int32_t");
        return value.template get<T>();
    }
}

inline const nlohmann::json& RequiredKey(const nlohmann::json& entry, std::string_view key) {
    const auto found = entry.find(key);
    if (found == entry.end()) {
        NQ_THROW("The parameter entry {} lacks the key \"{}\"", entry.value("fullName", std::string("(unnamed)")),
                 key);
    }
    return *found;
}

// The "value" member of {"value": X} at key, or null when the key is absent.
inline const nlohmann::json* FindValue(const nlohmann::json& entry, std::string_view key) {
    const auto found = entry.find(key);
    if (found == entry.end()) {
        return nullptr;
    }
    const auto value = found->find("value");
    if (!found->is_object() || value == found->end()) {
        NQ_THROW("The key \"{}\" of parameter entry {} has no \"value\"", key,
                 entry.value("fullName", std::string("(unnamed)")));
    }
    return &*value;
}

template <typename T>
T ValueOr(const nlohmann::json& entry, std::string_view key, T fallback) {
    const nlohmann::json* value = FindValue(entry, key);
    return value ? ReadKeyValue<T>(*value, entry, key) : fallback;
}

template <typename T>
T RequiredValue(const nlohmann::json& entry, std::string_view key) {
    const nlohmann::json* value = FindValue(entry, key);
    if (!value) {
        NQ_THROW("The parameter entry {} lacks the key \"{}\"", entry.value("fullName", std::string("(unnamed)")),
                 key);
    }
    return ReadKeyValue<T>(*value, entry, key);
}

// The integer key itself (not {"value": X}), checked as ReadKeyValue does.
template <typename T>
T RequiredKeyValue(const nlohmann::json& entry, std::string_view key) {
    return ReadKeyValue<T>(RequiredKey(entry, key), entry, key);
}

}  // namespace nq::detail
