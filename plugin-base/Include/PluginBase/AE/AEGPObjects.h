#pragma once

// Small value wrappers of the host's project objects. Every wrapper is made
// from one nq::AEGP::Suites context (one job inside one host call) and must
// be destroyed before it. Each operation makes one host call through the
// context's suite handler; a non-zero host result is thrown as nq::Exception
// with the host's code and the text "Failed to call <the call as written>".
// A wrapper that releases a host object when destroyed is move-only, so each
// object is released once; destructors report their failures and never
// throw.
//
// Names travel as UTF-8 here and as UTF-16 at the host; paths are
// std::filesystem::path here and UTF-16 at the host.

#include <AEGP_SuiteHandler.h>
#include <AE_Effect.h>
#include <AE_GeneralPlug.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace nq {

// Makes any text safe inside a double-quoted ExtendScript string literal:
// the text is made valid UTF-8 first (MakeValidUtf8), then escaped.
std::string EscapeForExtendScript(std::string_view text);

// The text with every byte sequence that is not valid UTF-8 (stray
// continuation bytes, cut sequences, overlong forms, surrogates, code points
// beyond U+10FFFF) replaced by U+FFFD, one per maximal invalid part.
std::string MakeValidUtf8(std::string_view text);

namespace AEGP {

class Comp;
class CameraLayer;
class Effect;
class Footage;
class Item;
class Layer;
class MemHandle;
class PathQuery;
class Project;
class Stream;

// What an operation does when the host answers with no object.
inline constexpr int kReturnEmptyWhenMissing = 0;
inline constexpr int kThrowWhenMissing = 1;

class Suites {
public:
    // Reads the effect reference and the basic suite of the running host call
    // and the plug-in's AEGP id; fails outside a host call.
    Suites();

    Suites(const Suites&) = delete;
    Suites& operator=(const Suites&) = delete;

    AEGP_SuiteHandler& GetSuiteHandler() { return mSuites; }
    AEGP_PluginID GetPluginId() const { return mPluginId; }
    PF_ProgPtr GetEffectRef() const { return mEffectRef; }

    // The running effect instance; the Effect owns the host reference.
    Effect GetEffect();
    Project GetProjectByIndex(A_long projIndex);
    // Owned footage made from a file (disposed unless added to the project).
    Footage NewFootage(const std::filesystem::path& path, const AEGP_FootageLayerKey* layerInfo,
                       const AEGP_FileSequenceImportOptions* sequenceOptions, AEGP_InterpretationStyle interpStyle);
    A_Time ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale);

    void StartUndoGroup(const std::string& name);
    void EndUndoGroup();
    bool IsScriptingAvailable();
    // Runs an ExtendScript program (UTF-8) and returns its result text.
    std::string ExecuteScript(const std::string& script);

private:
    AEGP_PluginID mPluginId;
    PF_ProgPtr mEffectRef;
    AEGP_SuiteHandler mSuites;
};

// Host memory handle: locked on first GetPtr, unlocked when destroyed, and
// freed then too when owned.
class MemHandle {
public:
    MemHandle(Suites* suites, int32_t owned, AEGP_MemHandle memHandle);
    ~MemHandle();
    MemHandle(MemHandle&& other) noexcept;
    MemHandle& operator=(MemHandle&&) = delete;
    MemHandle(const MemHandle&) = delete;
    MemHandle& operator=(const MemHandle&) = delete;

    void* GetPtr();
    AEGP_MemSize GetSize();

    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }
    AEGP_PluginID GetPluginId() const { return mSuites->GetPluginId(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_MemHandle mMemHandle;
    void* mPtr = nullptr;
};

class Layer {
public:
    Layer(Suites* suites, int32_t owned, AEGP_LayerH layerHandle)
        : mSuites(suites), mOwned(owned), mLayerHandle(layerHandle) {}

    A_long GetLayerIndex() const;
    void ReorderLayer(A_long layerIndex) const;
    void SetLayerFlag(AEGP_LayerFlags singleFlag, bool val) const;
    AEGP_LayerFlags GetLayerFlags() const;
    AEGP_LayerIDVal GetLayerID() const;
    Comp GetLayerParentComp() const;
    Item GetLayerSourceItem(int policy) const;
    AEGP_ObjectType GetLayerObjectType() const;
    AEGP_LightType GetLightType() const;
    A_Time GetLayerInPoint(AEGP_LTimeMode timeMode) const;
    A_Time GetLayerDuration(AEGP_LTimeMode timeMode) const;
    // The host's matrix, element by element in its order, as floats.
    std::array<float, 16> GetLayerToWorldXform(const A_Time& compTime) const;
    AEGP_StreamVal2 GetLayerStreamValue(AEGP_LayerStream whichStream, AEGP_LTimeMode timeMode, const A_Time& time,
                                        bool preExpression) const;
    Stream GetNewLayerStream(AEGP_LayerStream whichStream) const;
    // Name of the layer's source; empty when the host has none.
    std::string GetSourceName() const;

    bool IsEmpty() const { return mLayerHandle == nullptr; }
    AEGP_LayerH GetHandle() const { return mLayerHandle; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }
    AEGP_PluginID GetPluginId() const { return mSuites->GetPluginId(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_LayerH mLayerHandle;
};

class CameraLayer {
public:
    CameraLayer(Suites* suites, int32_t owned, AEGP_LayerH layerHandle)
        : mSuites(suites), mOwned(owned), mLayerHandle(layerHandle) {}

    AEGP_CameraType GetCameraType() const;
    // The same host layer, for its streams and transform.
    Layer AsLayer() const { return Layer(mSuites, 0, mLayerHandle); }

    bool IsEmpty() const { return mLayerHandle == nullptr; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_LayerH mLayerHandle;
};

class Effect {
public:
    Effect(Suites* suites, int32_t owned, AEGP_EffectRefH effectHandle)
        : mSuites(suites), mOwned(owned), mEffectHandle(effectHandle) {}
    // Disposes of the host reference (always owned).
    ~Effect();
    Effect(Effect&& other) noexcept;
    Effect& operator=(Effect&&) = delete;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    Layer GetEffectLayer() const;
    // Empty when the host uses no camera, unless policy is kThrowWhenMissing.
    CameraLayer GetEffectCamera(const A_Time& time, int policy) const;
    A_Time ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale) const;
    Stream GetNewEffectStreamByIndex(PF_ParamIndex paramIndex) const;
    PathQuery GetPathQuery() const;

    PF_ProgPtr GetEffectRef() const { return mSuites->GetEffectRef(); }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }
    AEGP_PluginID GetPluginId() const { return mSuites->GetPluginId(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_EffectRefH mEffectHandle;
};

struct ItemDimensions {
    A_long width = 0;
    A_long height = 0;
};

class Item {
public:
    Item(Suites* suites, int32_t owned, AEGP_ItemH itemHandle)
        : mSuites(suites), mOwned(owned), mItemHandle(itemHandle) {}

    AEGP_ItemType GetItemType() const;
    // Empty when the host has no name.
    std::string GetItemName() const;
    Item GetItemParentFolder() const;
    ItemDimensions GetItemDimensions() const;
    Footage GetMainFootageFromItem() const;
    Item CreateNewFolder(const std::string& name) const;
    // On success the project takes the footage: the wrapper is left empty.
    Item AddFootageToProject(Footage& footage) const;

    bool IsEmpty() const { return mItemHandle == nullptr; }
    AEGP_ItemH GetHandle() const { return mItemHandle; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }
    AEGP_PluginID GetPluginId() const { return mSuites->GetPluginId(); }

private:
    friend class Comp;
    friend class Project;

    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_ItemH mItemHandle;
};

class Comp {
public:
    Comp(Suites* suites, int32_t owned, AEGP_CompH compHandle)
        : mSuites(suites), mOwned(owned), mCompHandle(compHandle) {}

    A_long GetCompNumLayers() const;
    Layer GetCompLayerByIndex(A_long layerIndex) const;
    Layer GetLayerFromLayerID(AEGP_LayerIDVal layerId) const;
    Item GetItemFromComp() const;
    bool IsAddLayerValid(const Item& itemToAdd) const;
    Layer AddLayer(const Item& itemToAdd) const;
    // A null duration leaves the layer's length to the host.
    Layer CreateNullInComp(const std::string& name, const A_Time* duration) const;

    AEGP_CompH GetHandle() const { return mCompHandle; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_CompH mCompHandle;
};

class Project {
public:
    Project(Suites* suites, int32_t owned, AEGP_ProjectH projectHandle)
        : mSuites(suites), mOwned(owned), mProjectHandle(projectHandle) {}

    Item GetProjectRootFolder() const;
    Item GetFirstProjItem() const;
    // Empty after the last item.
    Item GetNextProjItem(const Item& item) const;

    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_ProjectH mProjectHandle;
};

class Footage {
public:
    Footage(Suites* suites, int32_t owned, AEGP_FootageH footageHandle)
        : mSuites(suites), mOwned(owned), mFootageHandle(footageHandle) {}
    // Disposes of owned footage that the project did not take.
    ~Footage();
    Footage(Footage&& other) noexcept;
    Footage& operator=(Footage&&) = delete;
    Footage(const Footage&) = delete;
    Footage& operator=(const Footage&) = delete;

    A_long GetFootageNumFiles() const;
    // Empty for footage that is no file.
    std::filesystem::path GetFootagePath(A_long frameNum, A_long fileIndex) const;

    bool IsEmpty() const { return mFootageHandle == nullptr; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    friend class Item;

    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_FootageH mFootageHandle;
};

// A name for a new layer that no layer of `comp` uses as its source name:
// `base`, or "<base> N" with the first free N from 1 to 999 once any source
// name begins with `base`; empty text when all are taken.
std::string MakeUniqueLayerName(const Comp& comp, const std::string& base);

}  // namespace AEGP
}  // namespace nq
