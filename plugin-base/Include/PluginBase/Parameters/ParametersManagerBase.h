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

class ParameterCurrentValueGetter;
class ParameterDefaultValueGetter;
class ParameterDefiner;
class ParameterInitialProperties;
class ParameterPacker;
class ParameterProperties;
class ParameterValueSetter;
class BinFileLoader;
class TextFileLoader;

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
    using LogoSourcePtr = ParameterLogoSourcePtr;

    using UIHandler = std::function<void(ParameterCurrentValueGetter&, ParameterProperties&)>;
    using ChangeHandler = std::function<void(ParameterCurrentValueGetter&, ParameterValueSetter&, int32_t index)>;
    using PackerPtr = std::unique_ptr<ParameterPacker, std::function<void(ParameterPacker*)>>;
    using InitialPropertiesPtr =
        std::unique_ptr<ParameterInitialProperties, std::function<void(ParameterInitialProperties*)>>;
    // Makes a new interact for a composition or layer window.
    using OverlayInteractFactory = std::function<InteractPtr()>;

    ParametersManagerBase();
    ParametersManagerBase(const ParametersManagerBase&) = delete;
    ParametersManagerBase& operator=(const ParametersManagerBase&) = delete;
    virtual ~ParametersManagerBase();

    // Registers the framework's four custom types (FrameworkCustomTypes.h),
    // makes the provider of the embedded pictures over binFiles, the
    // plug-in's stored binary files (MakeEmbeddedContentProvider; null:
    // none), parses GetParametersJSON() (comments are not allowed), loads
    // the descriptions, registers the FilePath button handlers and builds
    // the packer, whose scripts are read from the files given to
    // SetTextFileLoader. `flag` is the plug-in's answer to
    // GetParametersManagerInitFlag; the framework's manager does not use it.
    // The file registries must outlive the manager.
    virtual void Init(HostEditor host, bool flag, const BinFileLoader* binFiles);
    // The plug-in's stored text files (the packing scripts), for Init; null:
    // none.
    void SetTextFileLoader(const TextFileLoader* textFiles) { mTextFiles = textFiles; }
    // The provider of the logo and other embedded pictures: the framework's
    // (MakeFrameworkContentProvider, FrameworkEditors.h) over binFiles.
    virtual LogoSourcePtr MakeEmbeddedContentProvider(const BinFileLoader* binFiles);
    // Defines every description with a host index, in description order.
    virtual void DefineParameters(ParameterDefiner& definer);
    // Runs the UI handlers in registration order.
    virtual void UpdateParamsUI(ParameterCurrentValueGetter& getter, ParameterProperties& properties);
    // Runs the change handler of the description index, if any.
    virtual void OnParameterChanged(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter, int32_t index);
    // The parameter description document; a manager without one fails.
    virtual std::string GetParametersJSON();

    // Fails with "UpdateUI handler for parameter {} already registered" when
    // the index has one; the first stays.
    void RegisterParameterChangedHandler(int32_t index, ChangeHandler handler);
    void RegisterUIHandler(UIHandler handler) { mUIHandlers.push_back(std::move(handler)); }

    // The overlays of composition and layer windows: each window's interact
    // manager calls every factory once, in registration order, when the
    // window's first event arrives. Added during global setup (derived
    // managers, the plug-in base), read-only afterwards.
    void AddOverlayInteractFactory(OverlayInteractFactory factory);
    const std::vector<OverlayInteractFactory>& GetOverlayInteractFactories() const {
        return mOverlayInteractFactories;
    }

    // Properties over the defaults, after the UI rules ran over them.
    InitialPropertiesPtr MakeInitialProperties();

    // Values of the group walk from start (-1: every parameter) as an array
    // of {"id": uniqueID, "value": value}.
    nlohmann::json GetValuesJSON(ParameterCurrentValueGetter& getter, int32_t start) const;
    // Applies such an array; unknown ids are passed over.
    void SetValuesFromJSON(ParameterValueSetter& setter, const nlohmann::json& values) const;
    // Writes the defaults of the group walk from start.
    void ResetToDefaults(ParameterValueSetter& setter, int32_t start) const;

    // The packer made by Init.
    ParameterPacker& GetPacker() const;

    // The file-open dialog behind the open buttons of FilePath parameters
    // (caption, filters as {caption, extensions}, then the callback given
    // the chosen path, empty on cancel). The plug-in base sets the host's
    // before Init; without one an open button fails with a message. A
    // cancelled dialog leaves the parameter as it was: the reset button is
    // what clears it.
    using FileDialog = std::function<void(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                                          const std::function<void(const std::u16string& path)>& onChosen)>;
    void SetFileDialog(FileDialog dialog) { mFileDialog = std::move(dialog); }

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
    std::vector<OverlayInteractFactory> mOverlayInteractFactories;
    LogoSourcePtr mContentProvider;
    const TextFileLoader* mTextFiles = nullptr;
    std::unordered_map<std::string, CustomParameterType> mCustomTypes;
    std::string mVersionText;
    PackerPtr mPacker;
    FileDialog mFileDialog;
    std::vector<UIHandler> mUIHandlers;
    std::unordered_map<int32_t, ChangeHandler> mChangeHandlers;

    void RegisterFilePathButtons();
    // The positions the group walk from start visits.
    std::vector<int32_t> WalkGroup(int32_t start) const;
};

// Stores the default value of a freshly read description in the getter,
// from the entry's default keys.
void StoreParameterDefault(ParameterDefaultValueGetter& getter, HostEditor host,
                           const ParameterDescription& description, const nlohmann::json& entry);

}  // namespace nq
