/*
 * Records into one process-wide Record what the plug-in base does with this plug-in. Hooks append
 * log entries. The test render factory names renders by the order they are made and, when each
 * render is destroyed, logs which plug-in members still exist. The destructor and the setdown also
 * log the members. The constructor registers the plug-in in the Record and the destructor clears
 * it, so render and name callbacks can report on it. The effect-supplied functions at the end
 * answer the framework, and the name getter logs only while a setdown runs.
 */
#include "RecordingPlugin.h"

#include "FakeRender.h"

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/TextFileLoader.h>

#include <fmt/format.h>

#include <mutex>

namespace recording {

namespace {
// Guards only the pushes onto the log; the other Record fields are read and written without it.
std::mutex gLogMutex;
}

Record& Get() {
    static Record record;
    return record;
}

void Reset() {
    // Assigns a fresh Record, so the log, plug-in pointer, render count, setdown flag and
    // beforeRender all return to their defaults.
    Get() = Record{};
}

void Log(std::string entry) {
    std::lock_guard lock(gLogMutex);
    Get().log.push_back(std::move(entry));
}

nq::render::UniquePtr<nq::render::Render> MakeTestRender(int32_t type, int32_t vulkanArgument, int32_t mode) {
    Log(fmt::format("render factory {} {} {}", type, vulkanArgument, mode));
    // Runs before the count is bumped, so if it throws no render is counted and the next one made
    // is still "main".
    if (Get().beforeRender) {
        Get().beforeRender();
    }
    // Post-increment: a count of 0 gives "main", and every later render, a third included, is
    // "second".
    const std::string name = Get().renderCount++ == 0 ? "main" : "second";
    auto render = nq::render::MakeUnique<nq::render::Render, nq::test::FakeRender>(mode);
    // The name is captured by value because this runs when the render is destroyed; it reads the
    // plug-in pointer then, so after the destructor has cleared it the entry says "no plug-in".
    static_cast<nq::test::FakeRender&>(*render).mOnDestroy = [name] {
        const RecordingPlugin* plugin = Get().plugin;
        Log(fmt::format("~render {}: {}", name, plugin ? plugin->Members() : "no plug-in"));
    };
    return render;
}

RecordingPlugin::RecordingPlugin() {
    // Read once here, so a test must set secondRenderType before the plug-in is created.
    mSecondRenderType = Get().secondRenderType;
    Get().plugin = this;
}

RecordingPlugin::~RecordingPlugin() {
    Log("~plug-in: " + Members());
    // The base releases its members after this body; they log against it.
    Get().plugin = nullptr;
}

nq::Owner<nq::ParametersManagerBase> RecordingPlugin::CreateParametersManager() {
    const nq::PersistentJsonData* settings = GetPersistentJsonData();
    Log(fmt::format("CreateParametersManager, settings: {}",
                    settings ? fmt::format("{}", fmt::join(settings->GetSectionNames(), " ")) : "none"));
    // An empty owner: this plug-in makes no parameters manager.
    return {};
}

nq::RenderSettings RecordingPlugin::GetRenderSettings() const {
    Log("GetRenderSettings");
    nq::RenderSettings settings;
    settings.mDescriptorHeapSizes = {7, 8, 9, 10};
    return settings;
}

A_long RecordingPlugin::GetOutFlags() const {
    Log("GetOutFlags");
    return 0x02008050;
}

A_long RecordingPlugin::GetOutFlags2() const {
    Log("GetOutFlags2");
    return 0x08801402;
}

void RecordingPlugin::GlobalSetdown() {
    // Set before the base's setdown so that GetPluginName, asked during it, logs the members at
    // that moment.
    Get().inSetdown = true;
    PluginBase::GlobalSetdown();
    // Logged after the base's setdown, so it shows what that setdown left.
    Log("after setdown: " + Members());
}

std::string RecordingPlugin::Members() const {
    std::vector<std::string> names;
    // With only the main render and the cache present the result is "main cache"; with nothing
    // present it is an empty string.
    const auto add = [&](bool present, const char* name) {
        if (present) {
            names.emplace_back(name);
        }
    };
    add(mSecondRender != nullptr, "second");
    add(mRender != nullptr, "main");
    add(mParametersManager != nullptr, "manager");
    add(mTextFileLoader != nullptr, "text");
    add(mBinFileLoader != nullptr, "bin");
    add(mPersistentJsonData != nullptr, "settings");
    add(mComputeCache != nullptr, "cache");
    return fmt::format("{}", fmt::join(names, " "));
}

}  // namespace recording

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new recording::RecordingPlugin(), [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginName() {
    // At setdown only the settings' save asks for the name (its folder).
    const recording::Record& record = recording::Get();
    // Outside a setdown, or once the plug-in is gone, the name is returned without logging.
    if (record.inSetdown && record.plugin) {
        recording::Log("settings save: " + record.plugin->Members());
    }
    return "Mirvo";
}

const char* GetPluginMatchName() {
    return "quorvane Mirvo";
}

const char* GetPluginCategory() {
    return "quorvane";
}

void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {
    recording::Log("RegisterPluginEmbeddedTextFiles");
}

void RegisterPluginEmbeddedBinFiles(nq::BinFileLoader& loader) {
    recording::Log("RegisterPluginEmbeddedBinFiles");
}
