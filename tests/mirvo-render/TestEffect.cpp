/*
 * A test effect plugin whose parameters manager describes every control as one JSON document, and
 * whose render path draws a shader pattern driven by two parameter values. Per frame,
 * GetPreDrawData can stop rendering by throwing a message that reports the camera or parameter
 * values. GetDrawData packs the level and source type into JSON, and Draw reads them back from the
 * context to fill shader constants. The JSON pack script named in the descriptor is registered as
 * an embedded text file under the same path.
 */
#include "TestEffect.h"

#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include "PatternDraw.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <utf8.h>

#include <cstring>
#include <memory>

namespace testeffect {

namespace {

using nlohmann::json;

// Script text registered under the path listed in packJSFilenames; its length is taken from sizeof
// minus the terminating null.
constexpr char kPackScript[] = "var AllParameters = {};";

// Wraps a value as {"value": value}, e.g. V(0.5) gives {"value":0.5}; defaults, ranges, enums and
// labels all use this shape.
json V(json value) { return {{"value", std::move(value)}}; }

// Builds the fields shared by every control, with hint equal to the full name and scriptName
// prefixed with "Test_". Keys in extra are merged last, so an extra key with the same name
// replaces a base field.
json Entry(const std::string& control, int index, const std::string& name, const json& extra = json::object()) {
    json entry = {{"control", control}, {"uniqueID", IdOf(index)}, {"fullName", name}, {"hint", name},
                  {"scriptName", "Test_" + name}};
    entry.update(extra);
    return entry;
}

// The controls a 3-D point shows in hosts without one; ids past the host
// indexes.
json Point3Controls(const std::string& name) {
    // Ids are fixed at 900 to 903. The suffix follows a space in the full name but joins the name
    // directly in the script name, e.g. "Test_AnchorX". A non-null flag adds a flags array and a 0
    // to 1000 display range with precision 1; the XY control gets none.
    const auto control = [&](const std::string& kind, int id, const std::string& suffix, const char* flag) {
        json entry = {{"control", kind}, {"uniqueID", id}, {"fullName", name + " " + suffix},
                      {"hint", name + " " + suffix}, {"scriptName", "Test_" + name + suffix}};
        if (flag != nullptr) {
            entry["flags"] = {flag};
            entry.update({{"displayMin", V(0)}, {"displayMax", V(1000)}, {"precision", V(1)}});
        }
        return entry;
    };
    // Entry merges this object into the Anchor entry, so these four keys sit beside that entry's
    // own fields.
    return {{"xyControl", control("Point2", 900, "XY", nullptr)},
            {"xControl", control("FloatSlider", 901, "X", "XCoordinate")},
            {"yControl", control("FloatSlider", 902, "Y", "YCoordinate")},
            {"zControl", control("FloatSlider", 903, "Z", "ZCoordinate")}};
}

class Manager final : public nq::ParametersManagerBase {
public:
    // Rebuilt on each call. GroupBegin and GroupEnd pairs bracket the entries between them. The
    // FilePath entry names its two buttons by index. The single pack is 16 bytes with one Float32
    // at offset 0, sourced from the Level parameter.
    std::string GetParametersJSON() override {
        const json document = {
            {"parameters",
             {Entry("SourceClip", 0, "Source"),
              Entry("Popup", kSourceType, "Source Type",
                    {{"enum", V({"Extrude Source Contours", "3D Model", "Sphere", "Rounded Box"})}, {"default", V(0)}}),
              Entry("FloatSlider", kLevel, "Level",
                    {{"validMin", V(0)}, {"validMax", V(1)}, {"displayMin", V(0)}, {"displayMax", V(1)},
                     {"default", V(0.5)}}),
              Entry("IntSlider", kCount, "Count",
                    {{"validMin", V(0)}, {"validMax", V(10)}, {"displayMin", V(0)}, {"displayMax", V(10)},
                     {"default", V(3)}}),
              Entry("Checkbox", kReportCamera, "Report Camera", {{"default", V(false)}}),
              Entry("Color", kTint, "Tint", {{"default", V({1.0, 1.0, 1.0})}}),
              Entry("Angle", kTurn, "Turn", {{"default", V(0)}}),
              Entry("GroupBegin", kDetails, "Details"),
              Entry("FloatSlider", kOffset, "Offset",
                    {{"validMin", V(-100)}, {"validMax", V(100)}, {"displayMin", V(-10)}, {"displayMax", V(10)},
                     {"default", V(0)}}),
              Entry("FloatSlider", kScale, "Scale",
                    {{"validMin", V(0)}, {"validMax", V(200)}, {"displayMin", V(0)}, {"displayMax", V(200)},
                     {"default", V(1)}, {"flags", {"DisplayPercent"}}}),
              Entry("GroupEnd", kDetailsEnd, "Details End"),
              Entry("IntSlider", kDepth, "Depth",
                    {{"validMin", V(1)}, {"validMax", V(4)}, {"displayMin", V(1)}, {"displayMax", V(4)},
                     {"default", V(1)}}),
              Entry("FilePath", kModelFile, "Obj Model",
                    {{"openButtonIndex", kLoadModel},
                     {"resetButtonIndex", kResetModel},
                     {"openDialog",
                      {{"caption", "Load Model"}, {"filters", {{{"caption", "OBJ"}, {"extensions", {"obj"}}}}}}}}),
              Entry("Button", kLoadModel, "Load Model", {{"label", V("Load")}}),
              Entry("Button", kResetModel, "Reset Model", {{"label", V("Reset")}}),
              Entry("Point2", kCentre, "Centre"),
              Entry("Point3", kAnchor, "Anchor", Point3Controls("Anchor")),
              Entry("Checkbox", kReportValues, "Report Values", {{"default", V(false)}}),
              Entry("GroupBegin", kExtras, "Extras"),
              Entry("FloatSlider", kExtraScale, "Scale",
                    {{"validMin", V(0)}, {"validMax", V(10)}, {"displayMin", V(0)}, {"displayMax", V(10)},
                     {"default", V(1)}}),
              Entry("GroupEnd", kExtrasEnd, "Extras End")}},
            {"packJSFilenames", {"Test/MirvoRenderTest.js"}},
            {"packs",
             {{{"name", "AllParameters"},
               {"sizeInBytes", 16},
               {"members", {{{"name", "level"}, {"offset", 0}, {"type", "Float32"}, {"sourceParameter", kLevel}}}}}}}};
        // Serialised without indentation, as one compact string.
        return document.dump();
    }
};

class TestEffect final : public nq::PluginBase {
public:
    nq::Owner<nq::ParametersManagerBase> CreateParametersManager() override {
        // The deleter matches the plain new used here.
        return nq::Owner<nq::ParametersManagerBase>(new Manager, [](nq::ParametersManagerBase* m) { delete m; });
    }

    // Both report options call GetCamera in GetPreDrawData, so the camera is requested when either
    // checkbox is on.
    bool NeedCamera(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) override {
        return current.GetBool(kReportCamera) || current.GetBool(kReportValues);
    }

    ClipPlanes GetClipPlanes(nq::ParameterCurrentValueGetter&, nq::ParameterTemporalValueGetter&) override {
        // Near and far clip distances of 1 and 100000.
        return {1.0f, 100000.0f};
    }

    nlohmann::json GetPreDrawData(nq::ParameterCurrentValueGetter& current,
                                  nq::ParameterTemporalValueGetter& temporal) override {
        // Index 1 is "3D Model" in the Source Type enum order. These checks run in order, and the
        // first one that applies throws, so the later reports never show while an earlier one is
        // active.
        if (current.GetPopup(kSourceType) == 1) {
            NQ_THROW("The 3D Model source cannot load \"{}\" yet",
                     utf8::utf16to8(current.GetFilePath(kModelFile, false)));
        }
        if (current.GetBool(kReportCamera)) {
            const nq::CameraInfo camera = GetCamera(current, temporal);
            // Inverting the view matrix gives the camera-to-world transform. Its column 3 is the
            // position, and the code reports column 2 as forward and column 0 as right.
            const glm::mat4 world = glm::inverse(camera.mView);
            NQ_THROW("camera zoom {:.2f} position {:.2f},{:.2f},{:.2f} forward {:.4f},{:.4f},{:.4f} right "
                     "{:.4f},{:.4f},{:.4f}",
                     camera.mFocalLength, world[3].x, world[3].y, world[3].z, world[2].x, world[2].y, world[2].z,
                     world[0].x, world[0].y, world[0].z);
        }
        if (current.GetBool(kReportValues)) {
            const nq::CameraInfo camera = GetCamera(current, temporal);
            const glm::vec2 centre = current.GetVec2(kCentre);
            const glm::vec3 anchor = current.GetVec3(kAnchor);
            NQ_THROW("focus {:.2f} aperture {:.3f} blur {:.3f} dof {} centre {:.3f},{:.3f} anchor {:.3f},{:.3f},{:.3f} "
                     "scales {:.3f},{:.3f}",
                     camera.mDOFFocusDistance, camera.mDOFAperture, camera.mDOFBlurLevel, camera.mDOFEnabled,
                     centre.x, centre.y, anchor.x, anchor.y, anchor.z, current.GetDouble(kScale),
                     current.GetDouble(kExtraScale));
        }
        // A null result means nothing was reported and drawing goes ahead.
        return nullptr;
    }

    nlohmann::json GetDrawData(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) override {
        // These key names must match the at() lookups in Draw, which fail on a missing key.
        return {{"level", current.GetDouble(kLevel)}, {"sourceType", current.GetPopup(kSourceType)}};
    }

    nq::OutputRectRequest GetOutputRectRequest(const nlohmann::json&, nq::ClipInfoGetter&,
                                               const glm::dvec2&) override {
        nq::OutputRectRequest request;
        request.mode = 1;  // the whole frame
        return request;
    }

    void Draw(nq::render::UniquePtr<nq::render::CommandList>& list, nq::render::Device& device,
              nq::DrawContext& context, nq::render::Texture& target) override;
};

void TestEffect::Draw(nq::render::UniquePtr<nq::render::CommandList>& list, nq::render::Device& device,
                      nq::DrawContext& context, nq::render::Texture& target) {
    const nlohmann::json& data = *context.mDrawData;
    // Four int32 values followed by four floats, 32 bytes in total. The pivot row holds the output
    // pivot, 2 when MSAA is on and 1 otherwise, then a zero. Values holds the level and the source
    // type divided by 3, mapping indexes 0 to 3 onto 0 to 1; for example, Sphere (2) gives about
    // 0.667. The last two values are zero.
    struct {
        int32_t pivot[4];
        float values[4];
    } constants = {{context.mOutputInfo.mPivotX, context.mOutputInfo.mPivotY, context.mMSAA ? 2 : 1, 0},
                   {data.at("level").get<float>(), float(data.at("sourceType").get<int>()) / 3.0f, 0.0f, 0.0f}};
    // The struct is passed to DrawPattern together with the pattern name.
    nq::test::DrawPattern(list, device, target, "TestPattern", constants);
}

}  // namespace

}  // namespace testeffect

nq::PluginOwner CreatePlugin() {
    // Deleted with the same delete that matches this new.
    return nq::PluginOwner(new testeffect::TestEffect, [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginName() { return "Mirvo Render Test"; }

// A separate name string from the display name returned above.
const char* GetPluginMatchName() { return "NQ Mirvo Render Test"; }

const char* GetPluginCategory() { return "Test"; }

void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {
    // Registered under the path listed in packJSFilenames, so the descriptor can find the script.
    // The length excludes the terminating null.
    loader.RegisterFile("Test/MirvoRenderTest.js", testeffect::kPackScript, sizeof(testeffect::kPackScript) - 1);
}
