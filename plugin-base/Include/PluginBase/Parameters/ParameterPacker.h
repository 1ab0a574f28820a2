#pragma once

// Packs the current parameter values into the named byte structs ("packs")
// of the render state's PackedParameters part. The layout is data: the
// parameter document's "packs" list (names, sizes, members with offsets,
// types, sources) and "packJSFilenames" (embedded scripts run once per
// thread). For each pack a global script object of the same name is filled
// from the values, an optional script function reworks it, and its members
// are copied into the pack's bytes.
//
// Each rendering thread has its own script context (one heap), looked up
// under a mutex; everything else is read-only after construction. The
// layout is checked when it is loaded: every member must lie inside its
// pack, pack names must be unique and arrays must have elements.

#include <PluginBase/Misc/Fnv1aHash.h>
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Script/JSContext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nq {

class ParameterCurrentValueGetter;
class TextFileLoader;

class ParameterPacker : public ParameterDescriptionGetter {
public:
    enum class MemberType : int32_t { Bool = 0, Int32 = 1, Float32 = 2, Vec2 = 3, Vec3 = 4, Vec4 = 5, Mat4x4 = 6 };

    struct Member {
        std::string mName;
        MemberType mType = MemberType::Bool;
        int mOffset = 0;
        int mArraySize = 0;         // 0 = a single value
        int mSourceParameter = -1;  // description index, -1 = none

        // Values per array element: 1 for Bool, Int32, Float32; 2 for Vec2;
        // 4 for Vec3 and Vec4; 16 for Mat4x4.
        int GetArrayElementValuesCount() const;
        // Bytes the member occupies in its pack.
        int64_t GetByteSize() const;
    };

    struct Pack {
        int mSizeInBytes = 0;
        std::string mScriptFunction;  // empty = none
        std::vector<Member> mMembers;
    };

    // Called before every packing with the thread's context and the getter,
    // so that a plug-in can register script objects of its own.
    using PrepareScript = std::function<void(JSContext&, ParameterCurrentValueGetter&)>;

    // Reads "packs" and "packJSFilenames" of the parsed document; script
    // files are read from `files` (may be null when there are none).
    ParameterPacker(const ParametersManagerBase& manager, const nlohmann::json& document,
                    const TextFileLoader* files = nullptr);
    ~ParameterPacker() override;
    ParameterPacker(const ParameterPacker&) = delete;
    ParameterPacker& operator=(const ParameterPacker&) = delete;

    void SetPrepareScript(PrepareScript prepare) { mPrepareScript = std::move(prepare); }

    // Appends the whole PackedParameters part: the directory, the names and
    // each pack's bytes. On failure the values this call pushed on the
    // thread's script stack are removed.
    void PackFromGetter(PluginState::PartWriter& writer, ParameterCurrentValueGetter& getter);

    // The calling thread's context, made (and its script files run) on the
    // thread's first call. A context whose making failed is dropped, so the
    // next call makes it again.
    JSContext& GetScript();

    // All packs as JSON, for the state dump.
    nlohmann::json PackedToJSON(const PackedParametersView& view) const;

    const std::vector<std::string>& GetPackNames() const { return mPackNames; }
    const Pack& GetPack(const std::string& name) const;

private:
    using ContextPtr = std::unique_ptr<JSContext, std::function<void(JSContext*)>>;

    void LoadPack(const nlohmann::json& element);
    void AppendDirectory(PluginState& state) const;
    void SetJSStructValuesFromGetter(duk_idx_t objectIndex, const std::string& packName, const Pack& pack,
                                     ParameterCurrentValueGetter& getter, JSContext& context);
    void PackStructFromJSValues(duk_idx_t objectIndex, const std::string& packName, const Pack& pack,
                                PluginState& state, JSContext& context);
    void RunScriptFunction(const Pack& pack, ParameterCurrentValueGetter& getter, JSContext& context);
    bool HasSource(const Member& member) const;

    std::vector<std::string> mPackNames;
    std::unordered_map<std::string, Pack, Fnv1aHash, std::equal_to<>> mPacks;
    std::vector<std::string> mPackJSFilenames;
    const TextFileLoader* mFiles;
    PrepareScript mPrepareScript;
    std::mutex mContextsMutex;
    std::unordered_map<std::thread::id, ContextPtr> mThreadContexts;
};

}  // namespace nq
