#pragma once

// The base of every value getter, setter, properties object and of the
// packer: gives the descriptions of the registry by position.

#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>

namespace nq {

class ParametersManagerBase;

class ParameterDescriptionGetter {
public:
    explicit ParameterDescriptionGetter(const ParametersManagerBase& manager) : mManager(&manager) {}
    virtual ~ParameterDescriptionGetter() = default;

    // Throws std::out_of_range("invalid vector subscript") outside the list.
    const ParameterDescription& GetDescription(int32_t index) const;
    // The form used by the typed accessors; the expected value type is
    // documentation only and not tested at run time.
    const ParameterDescription& GetDescription(int32_t index, ParameterValueType expectedValueType) const;

    const ParametersManagerBase& GetManager() const { return *mManager; }

private:
    const ParametersManagerBase* mManager;
};

}  // namespace nq
