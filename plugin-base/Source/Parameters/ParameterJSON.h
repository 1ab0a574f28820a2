#pragma once

// Readers of the keys of a parameter entry. Keys of the form {"value": X}
// are optional unless required; a present one must carry "value".

#include <PluginBase/Exception.h>

#include <string_view>

#include <nlohmann/json.hpp>

namespace nq::detail {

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
    return value ? value->get<T>() : fallback;
}

template <typename T>
T RequiredValue(const nlohmann::json& entry, std::string_view key) {
    const nlohmann::json* value = FindValue(entry, key);
    if (!value) {
        NQ_THROW("The parameter entry {} lacks the key \"{}\"", entry.value("fullName", std::string("(unnamed)")),
                 key);
    }
    return value->get<T>();
}

}  // namespace nq::detail
