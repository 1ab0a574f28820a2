#pragma once

// Properties kept in memory, per uniqueID, for the run of the UI rules over
// the default values before the host parameters are defined. Every
// description (skipped ones and every sub-description too) starts visible
// and enabled with its full name as label.

#include <PluginBase/Parameters/ParameterProperties.h>

#include <string>
#include <unordered_map>

namespace nq {

class ParameterInitialProperties : public ParameterProperties {
public:
    struct Entry {
        bool mVisible = true;
        bool mEnabled = true;
        std::string mLabel;
    };

    explicit ParameterInitialProperties(const ParametersManagerBase& manager);
    ~ParameterInitialProperties() override;

    // Throws std::out_of_range("invalid unordered_map<K, T> key") for a
    // uniqueID that no description has.
    const Entry& GetEntry(int32_t uniqueID) const;

protected:
    bool DoIsVisible(const ParameterDescription& description) override;
    void DoShow(const ParameterDescription& description, bool visible) override;
    bool DoIsEnabled(const ParameterDescription& description) override;
    void DoEnable(const ParameterDescription& description, bool enabled) override;
    std::string DoGetLabel(const ParameterDescription& description) override;
    void DoSetLabel(const ParameterDescription& description, const std::string& label) override;

private:
    void Add(const ParameterDescription& description);
    Entry& At(int32_t uniqueID);

    std::unordered_map<int32_t, Entry> mEntries;
};

}  // namespace nq
