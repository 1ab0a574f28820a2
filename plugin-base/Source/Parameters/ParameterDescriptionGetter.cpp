/*
 * Resolves descriptions for getters by asking the manager. Both overloads return the same
 * description; the second one takes an expected value type and does not use it.
 */
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <PluginBase/Parameters/ParametersManagerBase.h>

namespace nq {

const ParameterDescription& ParameterDescriptionGetter::GetDescription(int32_t index) const {
    return mManager->GetDescription(index);
}

const ParameterDescription& ParameterDescriptionGetter::GetDescription(int32_t index,
                                                                       ParameterValueType /*expectedValueType*/) const {
    return mManager->GetDescription(index);
}

}  // namespace nq
