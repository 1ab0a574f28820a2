/*
 * Wraps host services for the plug-in base. Each service is reached afresh from the running call's
 * in-data and out-data or from a local AEGP::Suites, so none keeps state between calls. Text
 * reaches the user either as the call's return message or as a read-only dialog built as
 * ExtendScript. The colour picker holds the app suite only while it runs.
 */
#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/TextDialogScriptAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <AEFX_SuiteHelper.h>
#include <AE_AppSuite.h>

#include <fmt/format.h>

namespace nq {

// Title and text both pass through EscapeForExtendScript because each lands inside a double-quoted
// script string; the braces in the window options are doubled for fmt.
std::string MakeTextDialogScript(std::string_view text, std::string_view title) {
    std::string script;
    script += fmt::format("var w = new Window(\"dialog\", \"{}\", undefined, {{ resizeable : true }})\n",
                          EscapeForExtendScript(title));
    script += "w.orientation = \"column\"\n";
    script += "var h = w.add('edittext {properties: {multiline: true, readonly: true}}')\n";
    script += "h.minimumSize = [ 600, 400 ]\n";
    script += "h.alignment = [ \"fill\", \"fill\" ]\n";
    script += fmt::format("h.text = \"{}\"\n", EscapeForExtendScript(text));
    script += "w.add(\"button\", undefined, \"OK\")\n";
    script += "w.layout.layout()\n";
    script += "\n";
    script += "// onResize needed on Mac OS X\n";
    script += "w.onResizing = w.onResize = function() { this.layout.resize(); }\n";
    script += "w.show()\n";
    return script;
}

PluginBaseAE::CompSize PluginBaseAE::GetCompSize() {
    AEGP::Suites suites;
    // Walks from the effect to its layer, that layer's parent comp and the comp's item to read the
    // item's width and height.
    const AEGP::Effect effect = suites.GetEffect();
    const AEGP::ItemDimensions d =
        effect.GetEffectLayer().GetLayerParentComp().GetItemFromComp().GetItemDimensions();
    return {d.width, d.height};
}

PluginBaseAE::Downsample PluginBaseAE::GetDownsample() {
    const PF_InData* in = InData();
    // Each factor is num divided by den, so a half-resolution render with 1/2 gives 0.5.
    return {static_cast<float>(in->downsample_x.num) / static_cast<float>(in->downsample_x.den),
            static_cast<float>(in->downsample_y.num) / static_cast<float>(in->downsample_y.den)};
}

void PluginBaseAE::SetReturnMessage(const std::string& text) {
    if (PF_OutData* out = OutData()) {
        // Unlike ReportErrorAE, this sets no display flag, and the text is dropped if a message is
        // already in the buffer.
        WriteHostMessage(*out, text);
    }
}

void PluginBaseAE::ShowTextDialog(const std::string& text, const std::string& title) {
    AEGP::Suites suites;
    // Without scripting, the dialog is skipped without any error.
    if (!suites.IsScriptingAvailable()) {
        return;
    }
    suites.ExecuteScript(MakeTextDialogScript(text, title));
}

void PluginBaseAE::StartUndoGroup(const std::string& name) {
    AEGP::Suites suites;
    suites.StartUndoGroup(name);
}

void PluginBaseAE::EndUndoGroup() {
    AEGP::Suites suites;
    suites.EndUndoGroup();
}

int32_t PluginBaseAE::ReportProgress(int32_t count, int32_t total) {
    PF_InData* in = InData();
    if (in->inter.progress == nullptr) {
        NQ_THROW("The host offers no progress callback.");
    }
    // The host callback's result is returned to the caller rather than thrown.
    return in->inter.progress(in->effect_ref, count, total);
}

glm::vec4 PluginBaseAE::ColorPickerDialog(const glm::vec4& color, const std::string& title) {
    PF_InData* in = InData();
    PF_OutData* out = OutData();
    void* suiteP = nullptr;
    const PF_Err acquired = AEFX_AcquireSuite(in, out, kPFAppSuite, kPFAppSuiteVersion1, nullptr, &suiteP);
    if (acquired != PF_Err_NONE) {
        throw static_cast<int>(acquired);
    }
    // Releases the suite on every way out, including the throw at the end.
    struct Release {
        PF_InData* in;
        PF_OutData* out;
        ~Release() { AEFX_ReleaseSuite(in, out, kPFAppSuite, kPFAppSuiteVersion1, nullptr); }
    } release{in, out};

    const auto* suite = static_cast<const PF_AppSuite1*>(suiteP);
    PF_PixelFloat sample{};
    sample.alpha = color.a;
    sample.red = color.r;
    sample.green = color.g;
    sample.blue = color.b;
    PF_PixelFloat picked{};
    const PF_Err result = suite->PF_AppColorPickerDialog(title.c_str(), &sample, FALSE, &picked);
    if (result == PF_Err_NONE) {
        return {picked.red, picked.green, picked.blue, picked.alpha};
    }
    // Cancelling the picker is not an error: the colour passed in comes back unchanged.
    if (result == PF_Interrupt_CANCEL) {
        return color;
    }
    NQ_THROW_CODE(result, "Failed to show a color picker dialog.");
}

}  // namespace nq
