/*
 * Serializes an OutputInfo into a JSON object, with each field under its member name and
 * mNativeOrigin stored as its integer value.
 */
#include <PluginBase/OutputInfo.h>

#include <nlohmann/json.hpp>

namespace nq {

void to_json(nlohmann::json& j, const OutputInfo& output) {
    j = nlohmann::json{
        {"mFullWidth", output.mFullWidth},
        {"mFullHeight", output.mFullHeight},
        {"mScaleX", output.mScaleX},
        {"mScaleY", output.mScaleY},
        {"mPivotX", output.mPivotX},
        {"mPivotY", output.mPivotY},
        {"mOutputWidth", output.mOutputWidth},
        {"mOutputHeight", output.mOutputHeight},
        {"mNativeOrigin", static_cast<int32_t>(output.mNativeOrigin)},
    };
}

}  // namespace nq
