/*
 * Reads a description of byte structs (packs) from JSON, runs per-thread Duktape scripts to fill a
 * script object for each pack, and writes the packs' bytes after a directory into a PluginState.
 * The constructor loads the script file names and checks every member of each pack against the
 * pack's size. PackFromGetter takes this thread's context from GetScript and appends the
 * directory. Then, for each pack in load order, it fills the global object named after the pack,
 * runs the pack's optional script function and copies the object's members into bytes. mPackNames
 * keeps the load order that both the directory and the data follow.
 */
#include <PluginBase/Parameters/ParameterPacker.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "CustomValueJSON.h"

namespace nq {

namespace {

using MemberType = ParameterPacker::MemberType;

// Shared by every packer; a function-local static is made once, also under
// concurrent first use.
const std::unordered_map<std::string, MemberType, Fnv1aHash, std::equal_to<>>& MemberTypes() {
    static const std::unordered_map<std::string, MemberType, Fnv1aHash, std::equal_to<>> types = {
        {"Bool", MemberType::Bool}, {"Int32", MemberType::Int32}, {"Float32", MemberType::Float32},
        {"Vec2", MemberType::Vec2}, {"Vec3", MemberType::Vec3},   {"Vec4", MemberType::Vec4},
        {"Mat4x4", MemberType::Mat4x4}};
    return types;
}

// Numbers of the layout: integers, unsigned integers, floating-point numbers
// (truncated toward zero) or booleans (0 or 1); other types are the JSON
// library's type error, and a number beyond int32 an error naming `what`.
int ReadNumber(const nlohmann::json& value, const std::string& what) {
    return customjson::ReadInt32(value, what);
}

// Coerces its one argument to a string and discards it; returning 0 gives scripts an undefined
// result, so calls to TestPrint from pack scripts succeed without output.
duk_ret_t TestPrint(duk_context* context) {
    (void)duk_safe_to_string(context, 0);
    return 0;
}

}  // namespace

// Counts the four-byte values one array element takes; Vec3 counts four like Vec4, so an array of
// three Vec3 takes 12 values.
int ParameterPacker::Member::GetArrayElementValuesCount() const {
    switch (mType) {
    case MemberType::Vec2: return 2;
    case MemberType::Vec3:
    case MemberType::Vec4: return 4;
    case MemberType::Mat4x4: return 16;
    default: return 1;
    }
}

int64_t ParameterPacker::Member::GetByteSize() const {
    if (mArraySize > 0) {
        // For example an array of 3 Vec3 takes 4 * 4 * 3 = 48 bytes; int64_t keeps the product
        // from overflowing int.
        return int64_t{4} * GetArrayElementValuesCount() * mArraySize;
    }
    switch (mType) {
    case MemberType::Vec2: return 8;
    case MemberType::Vec3:
    case MemberType::Vec4: return 16;
    case MemberType::Mat4x4: return 64;
    default: return 4;
    }
}

ParameterPacker::ParameterPacker(const ParametersManagerBase& manager, const nlohmann::json& document,
                                 const TextFileLoader* files)
    : ParameterDescriptionGetter(manager), mPacks(8), mFiles(files), mThreadContexts(8) {
    mPacks.max_load_factor(1.0f);
    if (!document.is_object()) {
        return;
    }
    if (document.contains("packJSFilenames")) {
        for (const auto& name : document.at("packJSFilenames").get_ref<const nlohmann::json::array_t&>()) {
            mPackJSFilenames.push_back(name.get<std::string>());
        }
    }
    if (document.contains("packs")) {
        for (const auto& element : document.at("packs").get_ref<const nlohmann::json::array_t&>()) {
            LoadPack(element);
        }
    }
}

void ParameterPacker::LoadPack(const nlohmann::json& element) {
    // Anything missing or of the wrong JSON type in this entry throws from the JSON library before
    // the pack is recorded.
    const std::string name = element.at("name").get<std::string>();
    // One name, one struct: the directory and the map must agree.
    if (mPacks.contains(name)) {
        NQ_THROW("Struct {} is described more than once", name);
    }
    Pack pack;
    pack.mSizeInBytes = ReadNumber(element.at("sizeInBytes"), fmt::format("size in bytes of struct {}", name));
    if (pack.mSizeInBytes < 0) {
        NQ_THROW("Struct {} has a negative size of {}", name, pack.mSizeInBytes);
    }
    if (element.contains("scriptFunction")) {
        pack.mScriptFunction = element.at("scriptFunction").get<std::string>();
    }
    for (const auto& item : element.at("members").get_ref<const nlohmann::json::array_t&>()) {
        Member& member = pack.mMembers.emplace_back();
        member.mName = item.at("name").get<std::string>();
        const std::string what = fmt::format("member {} of struct {}", member.mName, name);
        member.mOffset = ReadNumber(item.at("offset"), "offset of " + what);
        if (item.contains("sourceParameter")) {
            member.mSourceParameter = ReadNumber(item.at("sourceParameter"), "source parameter of " + what);
        }
        const std::string type = item.at("type").get<std::string>();
        const auto found = MemberTypes().find(type);
        if (found == MemberTypes().end()) {
            NQ_THROW("Unknown member type of {}", type);
        }
        member.mType = found->second;
        if (item.contains("arraySize")) {
            // A negative array size is clamped to 0, which makes the member a single scalar or
            // vector rather than an array.
            member.mArraySize = std::max(0, ReadNumber(item.at("arraySize"), "array size of " + what));
        }
        // Packing writes every member at its offset: one outside the struct
        // would write past the struct's bytes.
        const int64_t size = member.GetByteSize();
        // Example: a 16-byte struct with a Vec3 at offset 4 needs 4 + 16 = 20 bytes and throws;
        // the int64_t sum cannot overflow.
        if (member.mOffset < 0 || member.mOffset + size > pack.mSizeInBytes) {
            NQ_THROW("Member {} of struct {} ({} bytes at offset {}) lies outside the struct's {} bytes", member.mName,
                     name, size, member.mOffset, pack.mSizeInBytes);
        }
    }
    // Both containers are updated only after every member passed, so a throw leaves no trace of
    // the pack; mPackNames fixes the order of directory and data.
    mPackNames.push_back(name);
    mPacks.emplace(name, std::move(pack));
}

ParameterPacker::~ParameterPacker() {
    std::lock_guard lock(mContextsMutex);
    mThreadContexts.clear();
}

const ParameterPacker::Pack& ParameterPacker::GetPack(const std::string& name) const {
    const auto found = mPacks.find(name);
    if (found == mPacks.end()) {
        NQ_THROW("No struct named {}", name);
    }
    return found->second;
}

JSContext& ParameterPacker::GetScript() {
    const std::thread::id id = std::this_thread::get_id();
    ContextPtr* slot = nullptr;
    {
        std::lock_guard lock(mContextsMutex);
        // try_emplace adds an empty slot on this thread's first call; a filled slot is reused, so
        // each thread builds its context once.
        auto [entry, inserted] = mThreadContexts.try_emplace(id);
        if (!inserted && entry->second) {
            return *entry->second;
        }
        // Map nodes stay where they are while others insert; only this
        // thread touches its own entry.
        slot = &entry->second;
    }
    try {
        ContextPtr context(new JSContext(mFiles), [](JSContext* c) { delete c; });
        context->Protected("nq::ParameterPacker::GetScript", "Failed to register TestPrint", 0, 0,
                           [](duk_context* c) -> duk_ret_t {
                               duk_push_c_function(c, &TestPrint, 1);
                               duk_put_global_string(c, "TestPrint");
                               return 0;
                           });
        for (const std::string& name : mPackJSFilenames) {
            // Each file is compiled and then called once with no arguments, in the listed order,
            // so later files can use globals set by earlier ones; the globals these scripts define
            // are what PackFromGetter and RunScriptFunction later look up by name.
            context->PCompile(std::filesystem::path(name), 0);
            context->Protected("nq::ParameterPacker::GetScript", "Failed to call duk_pcall(*context, 0)", 1, 0,
                               [](duk_context* c) -> duk_ret_t {
                                   duk_call(c, 0);
                                   return 0;
                               });
        }
        std::lock_guard lock(mContextsMutex);
        *slot = std::move(context);
        return **slot;
    } catch (...) {
        // A half-made context must not be handed to the next call.
        std::lock_guard lock(mContextsMutex);
        // Erasing the slot lets a later call on this thread try a fresh build instead of finding
        // an empty slot.
        mThreadContexts.erase(id);
        throw;
    }
}

void ParameterPacker::AppendDirectory(PluginState& state) const {
    const uint64_t count = mPackNames.size();
    // The directory is an 8-byte count, then count entries of four uint64_t (name offset, name
    // length, data offset, data size), then the names back to back, then the pack data in the same
    // order. Offsets count from the directory's first byte, with no padding. For packs "A" of 16
    // bytes and "BC" of 32, the names start at 8 + 2 * 32 = 72 and the data at 75, giving entries
    // {72, 1, 75, 16} and {73, 2, 91, 32}.
    uint64_t nameOffset = sizeof(uint64_t) + count * 4 * sizeof(uint64_t);
    uint64_t dataOffset = nameOffset;
    for (const auto& name : mPackNames) {
        dataOffset += name.size();
    }
    state.Append(&count, sizeof(count));
    for (const auto& name : mPackNames) {
        const uint64_t size = static_cast<uint64_t>(static_cast<int64_t>(mPacks.find(name)->second.mSizeInBytes));
        const uint64_t entry[4] = {nameOffset, name.size(), dataOffset, size};
        state.Append(entry, sizeof(entry));
        nameOffset += name.size();
        dataOffset += size;
    }
    for (const auto& name : mPackNames) {
        // The data offsets hold only if each pack's bytes are appended right after these names in
        // mPackNames order, as PackFromGetter does.
        state.Append(name.data(), name.size());
    }
}

void ParameterPacker::RunScriptFunction(const Pack& pack, ParameterCurrentValueGetter& getter, JSContext& context) {
    // The named global is called with the getter as its only argument; its return value is not
    // used and the pack object is not passed to it.
    ParameterCurrentValueGetter* bound = &getter;
    const char* function = pack.mScriptFunction.c_str();
    context.Protected("nq::ParameterPacker::PackFromGetter", "Failed to call duk_pcall(script, 1)", 0, 0,
                      [function, bound](duk_context* c) -> duk_ret_t {
                          duk_get_global_string(c, function);
                          JSContext(c).PushValueGetter(*bound);
                          duk_call(c, 1);
                          return 0;
                      });
}

void ParameterPacker::PackFromGetter(PluginState::PartWriter& writer, ParameterCurrentValueGetter& getter) {
    JSContext& context = GetScript();
    // Reading the stack top cannot raise a script error.
    const duk_idx_t top = duk_get_top(context);
    try {
        if (mPrepareScript) {
            mPrepareScript(context, getter);
        }
        PluginState& state = writer.GetState();
        AppendDirectory(state);
        for (const auto& name : mPackNames) {
            const Pack& pack = mPacks.find(name)->second;
            const char* global = name.c_str();
            bool isObject = false;
            // Returning 1 keeps the looked-up global on the stack, where it stays as objectIndex
            // until the pack is written.
            context.Protected("nq::ParameterPacker::PackFromGetter", "Failed to read the script object of a struct",
                              0, 1, [global, &isObject](duk_context* c) -> duk_ret_t {
                                  duk_get_global_string(c, global);
                                  isObject = duk_is_object(c, -1) != 0;
                                  return 1;
                              });
            if (!isObject) {
                // A missing or non-object global aborts packing; the catch below restores the
                // stack, while bytes already appended to the state stay.
                NQ_THROW("The scripts declare no object for struct {}", name);
            }
            const duk_idx_t objectIndex = duk_get_top_index(context);
            // Order matters: members are filled from parameter values first, the script function
            // may then rewrite them, and only then are they read back into bytes.
            SetJSStructValuesFromGetter(objectIndex, name, pack, getter, context);
            if (!pack.mScriptFunction.empty()) {
                RunScriptFunction(pack, getter, context);
            }
            PackStructFromJSValues(objectIndex, name, pack, state, context);
            duk_set_top(context, objectIndex);
        }
    } catch (...) {
        // Shrinking the stack to a size it had cannot raise a script error.
        if (duk_get_top(context) > top) {
            duk_set_top(context, top);
        }
        throw;
    }
}

}  // namespace nq
