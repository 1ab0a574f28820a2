/*
 * Owns the table of parameter descriptions and the lookups over it: by position, unique ID, string
 * ID and host index. LoadDescriptions rebuilds the table from a JSON array, then marks dependent
 * skips, then numbers the host parameters. Default values become readable only after that
 * finishes. The manager also keeps registered custom parameter types, the embedded content
 * provider and the overlay interact factories.
 */
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace nq {

// Starts with a placeholder logo source so the content provider is set before
// SetEmbeddedContentProvider is ever called.
ParametersManagerBase::ParametersManagerBase()
    : mContentProvider(new PlaceholderLogoSource, [](ParameterLogoSource* source) { delete source; }) {}

ParametersManagerBase::~ParametersManagerBase() = default;

// Every map and the host-index counter are cleared first, so loading twice never mixes the old and
// new tables. A null JSON gives an empty table. Any other non-array value makes get_ref throw.
void ParametersManagerBase::LoadDescriptions(HostEditor host, const nlohmann::json& parameters) {
    mDescriptions.clear();
    mUniqueIdToIndex.clear();
    mIdToIndex.clear();
    mHostIndexToIndex.clear();
    mNextHostIndex = 0;

    DefaultValueGetterPtr defaults(new ParameterDefaultValueGetter(*this),
                                   [](ParameterDefaultValueGetter* getter) { delete getter; });
    if (!parameters.is_null()) {
        const auto& entries = parameters.get_ref<const nlohmann::json::array_t&>();
        // Sizes the vector once to the entry count, so emplace_back never reallocates during the
        // loop.
        mDescriptions.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            ParameterDescription& description = mDescriptions.emplace_back();
            // The loop position becomes the description's index, so descriptions are numbered 0,
            // 1, 2 in JSON order.
            LoadDesc(host, description, entries[i], static_cast<int32_t>(i));
            StoreParameterDefault(*defaults, host, description, entries[i]);
        }
    }
    // Skips must be marked before host indexes are assigned, because AssignHostIndexes gives
    // skipped descriptions no host index.
    ApplyDependentSkips();
    AssignHostIndexes();
    // The new defaults getter is installed only at the end, so GetDefaultValueGetter throws until
    // the first load completes.
    mDefaultValueGetter = std::move(defaults);
}

// OutputDepth is always skipped. A FilePath in config 0 has no separate buttons on the host, so
// the descriptions named by its two button indexes are skipped too.
void ParametersManagerBase::ApplyDependentSkips() {
    for (auto& description : mDescriptions) {
        if (description.mControl == ParameterControlType::OutputDepth) {
            description.AddFlag(ParameterFlag::Skip);
        }
    }
    for (const auto& description : mDescriptions) {
        if (description.mControl != ParameterControlType::FilePath) {
            continue;
        }
        const auto& settings = description.GetSettings<ParameterFilePathSettings>();
        // at() throws if a button index is out of range, and this check runs for every FilePath
        // whatever its config.
        auto& openButton = mDescriptions.at(static_cast<size_t>(settings.mOpenButtonIndex));
        auto& resetButton = mDescriptions.at(static_cast<size_t>(settings.mResetButtonIndex));
        if (settings.mConfig == 0) {
            openButton.AddFlag(ParameterFlag::Skip);
            resetButton.AddFlag(ParameterFlag::Skip);
        }
    }
}

void ParametersManagerBase::MapHostIndex(int32_t hostIndex, int32_t index) { mHostIndexToIndex.emplace(hostIndex, index); }

// Numbering starts at 0 when the first description is a SourceClip and at 1 otherwise. Split
// controls take one number per part, and every number is mapped back to the owning description's
// position. For example a SourceClip followed by an IntSlider gets 0 and then the number after
// whatever the clip consumed.
void ParametersManagerBase::AssignHostIndexes() {
    mHostIndexToIndex.clear();
    int32_t next =
        !mDescriptions.empty() && mDescriptions.front().mControl == ParameterControlType::SourceClip ? 0 : 1;
    for (auto& description : mDescriptions) {
        // Reset first so that skipped descriptions, and any left from a previous pass, end with
        // -1, the value the setters and DefineParameters test for.
        description.mHostIndex = -1;
        if (description.IsSkipped()) {
            continue;
        }
        const int32_t position = description.mIndex;
        // Assigns one sub-description its index and maps it to the parent.
        auto assignPart = [&](ParameterDescription& part) {
            const int32_t hostIndex = next;
            next = part.AssignParameterIndex(next);
            MapHostIndex(hostIndex, position);
            return hostIndex;
        };
        if (description.mControl == ParameterControlType::Angle3D &&
            description.GetSettings<ParameterAngle3DSettings>().mConfig == 1) {
            auto& settings = description.GetSettings<ParameterAngle3DSettings>();
            // The parent's own host index is its first part's, which is what GetWritable needs to
            // treat the split control as writable.
            description.mHostIndex = assignPart(settings.mX);
            assignPart(settings.mY);
            assignPart(settings.mZ);
        } else if (description.mControl == ParameterControlType::Angle3D) {
            // An unsplit Angle3D may take a range of host numbers, and each number in that range
            // maps back to this description.
            const int32_t first = next;
            next = description.AssignParameterIndex(next);
            for (int32_t hostIndex = first; hostIndex < next; ++hostIndex) {
                MapHostIndex(hostIndex, position);
            }
        } else if (description.mControl == ParameterControlType::Point3 &&
                   description.GetSettings<ParameterPoint3Settings>().mConfig == 1) {
            auto& settings = description.GetSettings<ParameterPoint3Settings>();
            description.mHostIndex = assignPart(settings.mXY);
            assignPart(settings.mZ);
        } else if (description.mControl == ParameterControlType::Point3 &&
                   description.GetSettings<ParameterPoint3Settings>().mConfig == 2) {
            auto& settings = description.GetSettings<ParameterPoint3Settings>();
            description.mHostIndex = assignPart(settings.mX);
            assignPart(settings.mY);
            assignPart(settings.mZ);
        } else {
            // A FilePath with its own buttons takes two indexes; only the
            // first is the path parameter.
            const int32_t hostIndex = next;
            next = description.AssignParameterIndex(next);
            MapHostIndex(hostIndex, position);
        }
    }
    // Saved so later code can know the first host number left unused.
    mNextHostIndex = next;
}

const ParameterDescription& ParametersManagerBase::GetDescription(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= mDescriptions.size()) {
        // Both negative and too-large indexes raise std::out_of_range rather than being read.
        throw std::out_of_range("invalid vector subscript");
    }
    return mDescriptions[static_cast<size_t>(index)];
}

const ParameterDescription& ParametersManagerBase::GetDescriptionByHostIndex(int32_t hostIndex) const {
    // A host index resolves to its owning description, so any part of a split control leads back
    // to the parent.
    const auto found = mHostIndexToIndex.find(hostIndex);
    if (found == mHostIndexToIndex.end()) {
        NQ_THROW("No parameter description has the host index {}", hostIndex);
    }
    return GetDescription(found->second);
}

// Returns -1 when the ID is unknown, the same sentinel FindIndexById uses.
int32_t ParametersManagerBase::FindIndexByUniqueID(int32_t uniqueID) const {
    const auto found = mUniqueIdToIndex.find(uniqueID);
    return found == mUniqueIdToIndex.end() ? -1 : found->second;
}

int32_t ParametersManagerBase::FindIndexById(const std::string& id) const {
    const auto found = mIdToIndex.find(id);
    return found == mIdToIndex.end() ? -1 : found->second;
}

void ParametersManagerBase::RecordIds(const ParameterDescription& description) {
    // emplace keeps the first entry on a duplicate key, so a later description reusing an ID is
    // not found by that ID.
    mUniqueIdToIndex.emplace(description.mUniqueID, description.mIndex);
    mIdToIndex.emplace(description.mId, description.mIndex);
}

void ParametersManagerBase::RegisterCustomParameterType(const std::string& name, InteractInfoMaker interactInfoMaker,
                                                        SettingsMaker settingsMaker, Registrar registrar) {
    // operator[] creates the entry on first use; registering a name again replaces all three
    // callbacks.
    auto& type = mCustomTypes[name];
    type.mInteractInfoMaker = std::move(interactInfoMaker);
    type.mSettingsMaker = std::move(settingsMaker);
    type.mRegistrar = std::move(registrar);
}

ParameterDefaultValueGetter& ParametersManagerBase::GetDefaultValueGetter() const {
    // Throws until LoadDescriptions has finished at least once.
    if (!mDefaultValueGetter) {
        NQ_THROW("The parameter descriptions are not loaded");
    }
    return *mDefaultValueGetter;
}

void ParametersManagerBase::SetEmbeddedContentProvider(LogoSourcePtr provider) {
    // Rejects null, so the provider set by the constructor is replaced only by a real one.
    if (!provider) {
        NQ_THROW("The embedded content provider must not be null");
    }
    mContentProvider = std::move(provider);
}

}  // namespace nq

namespace nq {

void ParametersManagerBase::AddOverlayInteractFactory(OverlayInteractFactory factory) {
    // An empty std::function is rejected here rather than failing later when the factory is
    // called.
    if (!factory) {
        NQ_THROW("An overlay interact factory must not be empty");
    }
    mOverlayInteractFactories.push_back(std::move(factory));
}

}  // namespace nq
