/*
 * The test effect behind the smart-render tests. A parameters manager declares a source clip, a
 * clip and a level slider, with a 16-byte pack holding the level as Float32, and its pack script
 * is registered under the file name the parameters JSON lists. Each plug-in hook appends a line to
 * a shared log and returns whatever the test stored in the shared State, so tests script the
 * effect's answers and then read back the calls and recorded tiles. SmartRender hands the whole
 * call to a test-installed function when there is one.
 */
#include "SmartRenderPlugin.h"

#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace smartrender {

// A minimal pack script that declares only the pack object. It is registered below under the name
// given in packJSFilenames.
constexpr char kPackScript[] = "var AllParameters = {};";

namespace {

// Guards Reset, the pushes to the log and the tile list, and GetOutputRectRequest's update of the
// shared state.
std::mutex gMutex;

// Uses the same name for the full name, the hint and the script name. Keys in extra are merged
// last, so they add to or replace the defaults.
nlohmann::json Entry(const std::string& control, int uniqueID, const std::string& name,
                     const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json entry = {{"control", control}, {"uniqueID", uniqueID}, {"fullName", name}, {"hint", name},
                            {"scriptName", name}};
    entry.update(extra);
    return entry;
}

class Manager final : public nq::ParametersManagerBase {
public:
    std::string GetParametersJSON() override {
        // The slider's default of 0.5 is the value the state-dump test expects in the pack.
        const nlohmann::json slider = {{"displayMin", {{"value", 0}}},
                                       {"displayMax", {{"value", 1}}},
                                       {"default", {{"value", 0.5}}}};
        const nlohmann::json document = {
            {"parameters",
             {Entry("SourceClip", 1, "Source"), Entry("Clip", 2, "Texture"), Entry("FloatSlider", 3, "Level", slider)}},
            {"packJSFilenames", {"Test/SmartRender.js"}},
            {"packs",
             {{{"name", "AllParameters"},
               {"sizeInBytes", 16},
               {"members",
                {{{"name", "level"}, {"offset", 0}, {"type", "Float32"}, {"sourceParameter", kLevelPosition}}}}}}}};
        return document.dump();
    }
};

std::string GetterNames(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter& temporal) {
    // Formats the level as the current getter reads it, so log lines show the value each hook saw.
    return fmt::format("level {}", current.GetDouble(kLevelPosition));
}

}  // namespace

State& Get() {
    // A function-local static, created once and thread-safe to initialize, and shared by every
    // thread and test until Reset replaces it.
    static State state;
    return state;
}

void Reset() {
    std::lock_guard lock(gMutex);
    Get() = State{};
}

void Log(std::string entry) {
    std::lock_guard lock(gMutex);
    Get().log.push_back(std::move(entry));
}

void RecordTile(TileRecord record) {
    std::lock_guard lock(gMutex);
    Get().tiles.push_back(std::move(record));
}

nq::Owner<nq::ParametersManagerBase> SmartRenderPlugin::CreateParametersManager() {
    // The deleter pairs with the new above and deletes through the base pointer.
    return nq::Owner<nq::ParametersManagerBase>(new Manager, [](nq::ParametersManagerBase* m) { delete m; });
}

void SmartRenderPlugin::SmartRender(PF_SmartRenderExtra* extra) {
    // A test-installed function replaces the base smart render entirely. The fixture's teardown
    // clears it before the next test.
    if (Get().smartRender) {
        Get().smartRender(*this, extra);
        return;
    }
    PluginBase::SmartRender(extra);
}

bool SmartRenderPlugin::NeedCamera(nq::ParameterCurrentValueGetter& current,
                                   nq::ParameterTemporalValueGetter& temporal) {
    Log("NeedCamera " + GetterNames(current, temporal));
    return Get().needCamera;
}

nq::CameraInfo SmartRenderPlugin::GetCamera(nq::ParameterCurrentValueGetter& current,
                                            nq::ParameterTemporalValueGetter& temporal) {
    Log("GetCamera");
    return Get().camera;
}

bool SmartRenderPlugin::NeedLights(nq::ParameterCurrentValueGetter& current,
                                   nq::ParameterTemporalValueGetter& temporal) {
    Log("NeedLights");
    return Get().needLights;
}

std::vector<nq::LightInfo> SmartRenderPlugin::GetLights() {
    Log("GetLights");
    return Get().lights;
}

void SmartRenderPlugin::PrepareParameterScript(nq::JSContext& context, nq::ParameterCurrentValueGetter& getter) {
    Log(fmt::format("PrepareParameterScript level {}", getter.GetDouble(kLevelPosition)));
}

glm::mat4 SmartRenderPlugin::GetGlobalTransform(nq::ParameterCurrentValueGetter& current,
                                                nq::ParameterTemporalValueGetter& temporal) {
    Log("GetGlobalTransform");
    return Get().globalTransform;
}

bool SmartRenderPlugin::IsAntiAliasingEnabled(nq::ParameterCurrentValueGetter& current,
                                              nq::ParameterTemporalValueGetter& temporal) {
    Log("IsAntiAliasingEnabled");
    return Get().antiAliasing;
}

nlohmann::json SmartRenderPlugin::GetPreDrawData(nq::ParameterCurrentValueGetter& current,
                                                 nq::ParameterTemporalValueGetter& temporal) {
    Log("GetPreDrawData " + GetterNames(current, temporal));
    // Returns the current level together with a fixed name that holds a non-ASCII character.
    return {{"Level", current.GetDouble(kLevelPosition)}, {"Name", "Pr\u00e9"}};
}

nlohmann::json SmartRenderPlugin::GetDrawData(nq::ParameterCurrentValueGetter& current,
                                              nq::ParameterTemporalValueGetter& temporal) {
    Log("GetDrawData");
    return Get().drawData;
}

void SmartRenderPlugin::WriteDrawBinary(nq::ParameterCurrentValueGetter& current,
                                        nq::ParameterTemporalValueGetter& temporal,
                                        nq::PluginState::PartWriter& writer) {
    Log("WriteDrawBinary");
    // Copies the stored bytes verbatim. An empty vector appends zero bytes.
    writer.Append(Get().drawBinary.data(), Get().drawBinary.size());
}

nq::OutputRectRequest SmartRenderPlugin::GetOutputRectRequest(const nlohmann::json& preDraw,
                                                              nq::ClipInfoGetter& clips,
                                                              const glm::dvec2& downsample) {
    // Logs before taking the lock, because Log takes the same std::mutex, and locking it twice on
    // one thread is not allowed.
    Log("GetOutputRectRequest " + preDraw.dump());
    // Threads rendering at once share the test's state.
    std::lock_guard lock(gMutex);
    // Keeps the downsample factor of the latest call for the tests to inspect.
    Get().downsample = downsample;
    return Get().outputRect;
}

std::vector<nq::ClipRequest> SmartRenderPlugin::GetClipRequests(const nlohmann::json& preDraw,
                                                                nq::ClipInfoGetter& clips,
                                                                const glm::dvec2& downsample) {
    Log("GetClipRequests");
    return Get().clipRequests;
}

}  // namespace smartrender

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new smartrender::SmartRenderPlugin, [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginName() { return "Smart Render Test"; }

const char* GetPluginMatchName() { return "NQ Smart Render Test"; }

const char* GetPluginCategory() { return "Test"; }

void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {
    // Subtracting 1 from sizeof leaves out the array's terminating NUL from the registered text.
    loader.RegisterFile("Test/SmartRender.js", smartrender::kPackScript, sizeof(smartrender::kPackScript) - 1);
}
