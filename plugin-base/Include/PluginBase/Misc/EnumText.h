#pragma once

// Text forms of enumerations: a table of value/text pairs in which a value
// outside the table is written as the table's first text.

#include <span>
#include <utility>

#include <nlohmann/json.hpp>

namespace nq {

template <typename Enum>
struct EnumText {
    Enum mValue;
    nlohmann::json mText;
};

template <typename Enum>
const nlohmann::json& ToEnumText(Enum value, std::span<const EnumText<Enum>> table) {
    for (const auto& entry : table) {
        if (entry.mValue == value) {
            return entry.mText;
        }
    }
    return table.front().mText;
}

}  // namespace nq
