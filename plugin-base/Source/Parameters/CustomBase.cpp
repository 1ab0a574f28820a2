/*
 * Adapts ToJSON and FromJSON to raw character buffers. ToJSONText writes no terminator, a null
 * destination only returns the length, and null text reads as empty.
 */
#include <PluginBase/Parameters/CustomBase.h>

#include <algorithm>

namespace nq {

size_t CustomBase::ToJSONText(char* dst) const {
    const std::string text = ToJSON();
    if (dst) {
        std::copy(text.begin(), text.end(), dst);
    }
    return text.size();
}

void CustomBase::FromJSONText(size_t length, const char* text) {
    FromJSON(text ? std::string_view(text, length) : std::string_view());
}

}  // namespace nq
