/*
 * Shows a file-open dialog by running an ExtendScript through the host. The filters become the
 * dialog's filter text. The script yields the chosen file's native path, or an empty string on
 * cancel. The callback then gets that path, or an empty path on cancel.
 */
#include <PluginBase/Misc/AE/OpenFileDialogAE.h>

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

#include <fmt/format.h>

namespace nq {

// Filters are joined with commas and each filter's extensions with semicolons, for example
// {Images: png, jpg} and {Text: txt} give "Images:*.png;*.jpg,Text:*.txt".
std::string MakeOpenFileDialogFilterText(const std::vector<OpenFileDialogFilter>& filters) {
    std::string text;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (i > 0) {
            text += ",";
        }
        std::string extensions;
        for (std::size_t e = 0; e < filters[i].extensions.size(); ++e) {
            if (e > 0) {
                extensions += ";";
            }
            extensions += "*." + filters[i].extensions[e];
        }
        text += fmt::format("{}:{}", filters[i].caption, extensions);
    }
    return text;
}

std::string MakeOpenFileDialogScript(const std::string& caption, const std::vector<OpenFileDialogFilter>& filters) {
    // The caption and the filter text go into double-quoted script literals, so both are escaped
    // first.
    std::string script = fmt::format("var result = File.openDialog(\"{}\", \"{}\")", EscapeForExtendScript(caption),
                                     EscapeForExtendScript(MakeOpenFileDialogFilterText(filters)));
    // The script's last expression is its result: an empty string when the dialog returns null,
    // otherwise the file's native path.
    script += "\nif (result == null) {\n    \"\"\n} else {\n    result.fsName\n}";
    return script;
}

void OpenFileDialogAE(const std::string& caption, const std::vector<OpenFileDialogFilter>& filters,
                      const OpenFileDialogCallback& onChosen) {
    const std::string script = MakeOpenFileDialogScript(caption, filters);
    std::string result;
    {
        AEGP::Suites suites;
        if (!suites.IsScriptingAvailable()) {
            NQ_THROW("Failed to show the file open dialog because scripting is not available.");
        }
        result = suites.ExecuteScript(script);
    }
    // An empty answer means the dialog was cancelled, and the callback receives an empty path.
    if (result.empty()) {
        onChosen(std::filesystem::path());
        return;
    }
    // The host answers with the platform's narrow file-name text (UTF-8 here).
    onChosen(PathFromUtf8(result));
}

}  // namespace nq
