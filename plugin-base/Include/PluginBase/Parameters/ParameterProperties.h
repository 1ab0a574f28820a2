#pragma once

// What the user sees of a parameter: visibility, enabled state and label.
// The non-virtual operations route a split 3-D control to its host
// sub-parameters and a FilePath with its own buttons to those buttons.

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <string>

namespace nq {

class ParameterProperties : public ParameterDescriptionGetter {
public:
    explicit ParameterProperties(const ParametersManagerBase& manager);
    ~ParameterProperties() override;

    void Show(const ParameterDescription& description, bool visible);
    void Enable(const ParameterDescription& description, bool enabled);
    bool IsVisible(const ParameterDescription& description);
    bool IsEnabled(const ParameterDescription& description);
    std::string GetLabel(const ParameterDescription& description);
    void SetLabel(const ParameterDescription& description, const std::string& label);

    // By description position.
    void Show(int32_t index, bool visible) { Show(GetDescription(index), visible); }
    void Enable(int32_t index, bool enabled) { Enable(GetDescription(index), enabled); }
    bool IsVisible(int32_t index) { return IsVisible(GetDescription(index)); }
    bool IsEnabled(int32_t index) { return IsEnabled(GetDescription(index)); }
    std::string GetLabel(int32_t index) { return GetLabel(GetDescription(index)); }
    void SetLabel(int32_t index, const std::string& label) { SetLabel(GetDescription(index), label); }

protected:
    virtual bool DoIsVisible(const ParameterDescription& description) = 0;
    virtual void DoShow(const ParameterDescription& description, bool visible) = 0;
    virtual bool DoIsEnabled(const ParameterDescription& description) = 0;
    virtual void DoEnable(const ParameterDescription& description, bool enabled) = 0;
    virtual std::string DoGetLabel(const ParameterDescription& description) = 0;
    virtual void DoSetLabel(const ParameterDescription& description, const std::string& label) = 0;

private:
    template <typename Slot>
    void ForEachHostPart(const ParameterDescription& description, Slot&& slot);
    // The description that answers queries for a split control.
    const ParameterDescription& GetQueriedPart(const ParameterDescription& description) const;
};

}  // namespace nq
