#pragma once

// The parameter registry of a plug-in: the descriptions read from the
// parameter description document, in description order, with the lookup
// tables by uniqueID, id text and host index, the default values and the
// registered custom parameter types.
//
// Filled once while the plug-in is set up, read-only afterwards (no lock).

#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterLogoSource.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nq {

class ParameterDefaultValueGetter;

class ParametersManagerBase {
public:
    using InteractInfoMaker = std::function<ParameterInteractInfo(ParameterDescription&, const nlohmann::json&)>;
    using SettingsMaker = std::function<ParameterCustomSettingsPtr(ParameterDescription&, const nlohmann::json&)>;
    using Registrar = std::function<void(ParametersManagerBase&, ParameterDescription&, const nlohmann::json&)>;

    struct CustomParameterType {
        InteractInfoMaker mInteractInfoMaker;  // may be empty
        SettingsMaker mSettingsMaker;          // always set
        Registrar mRegistrar;                  // may be empty
    };

    using DefaultValueGetterPtr =
        std::unique_ptr<ParameterDefaultValueGetter, std::function<void(ParameterDefaultValueGetter*)>>;
    using LogoSourcePtr = std::unique_ptr<ParameterLogoSource, std::function<void(ParameterLogoSource*)>>;

    ParametersManagerBase();
    ParametersManagerBase(const ParametersManagerBase&) = delete;
    ParametersManagerBase& operator=(const ParametersManagerBase&) = delete;
    virtual ~ParametersManagerBase();

    // Reads the "parameters" array (null gives no descriptions): one
    // description per element, its default value, the skips that follow from
    // other entries (OutputDepth, the buttons of a FilePath with config 0),
    // then the host indexes. Replaces what an earlier call loaded.
    void LoadDescriptions(HostEditor host, const nlohmann::json& parameters);

    // Fills one description from its entry; sub-entries are read with the
    // same host and index.
    void LoadDesc(HostEditor host, ParameterDescription& description, const nlohmann::json& entry, int32_t index);

    // Assigns host parameter indexes to every description without Skip and
    // fills the host-index table.
    void AssignHostIndexes();

    const std::vector<ParameterDescription>& GetDescriptions() const { return mDescriptions; }
    int32_t GetDescriptionCount() const { return static_cast<int32_t>(mDescriptions.size()); }
    // Throws std::out_of_range("invalid vector subscript") outside the list.
    const ParameterDescription& GetDescription(int32_t index) const;
    // The description of a host parameter; for a split control the parent.
    const ParameterDescription& GetDescriptionByHostIndex(int32_t hostIndex) const;
    // Description index of a uniqueID or id text; -1 when none.
    int32_t FindIndexByUniqueID(int32_t uniqueID) const;
    int32_t FindIndexById(const std::string& id) const;
    // One past the last host index assigned.
    int32_t GetNextHostIndex() const { return mNextHostIndex; }

    // Inserts the name when new, then sets its makers (a second
    // registration replaces them).
    void RegisterCustomParameterType(const std::string& name, InteractInfoMaker interactInfoMaker,
                                     SettingsMaker settingsMaker, Registrar registrar);

    ParameterDefaultValueGetter& GetDefaultValueGetter() const;

    ParameterLogoSource& GetEmbeddedContentProvider() const { return *mContentProvider; }
    void SetEmbeddedContentProvider(LogoSourcePtr provider);

    // The plug-in's version text, the label of a VersionInfo parameter.
    const std::string& GetVersionText() const { return mVersionText; }
    void SetVersionText(std::string text) { mVersionText = std::move(text); }

private:
    void RecordIds(const ParameterDescription& description);
    void ApplyDependentSkips();
    void MapHostIndex(int32_t hostIndex, int32_t index);

    std::vector<ParameterDescription> mDescriptions;
    int32_t mNextHostIndex = 0;
    std::unordered_map<int32_t, int32_t> mUniqueIdToIndex;
    std::unordered_map<std::string, int32_t> mIdToIndex;
    std::unordered_map<int32_t, int32_t> mHostIndexToIndex;
    DefaultValueGetterPtr mDefaultValueGetter;
    LogoSourcePtr mContentProvider;
    std::unordered_map<std::string, CustomParameterType> mCustomTypes;
    std::string mVersionText;
};

// Stores the default value of a freshly read description in the getter,
// from the entry's default keys.
void StoreParameterDefault(ParameterDefaultValueGetter& getter, HostEditor host,
                           const ParameterDescription& description, const nlohmann::json& entry);

}  // namespace nq
