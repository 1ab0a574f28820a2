#pragma once

// The file-open dialog of file-path parameters.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nq {

// One entry of the dialog's file-type list: its caption and its extensions
// (without the dot).
struct OpenFileDialogFilter {
    std::string caption;
    std::vector<std::string> extensions;
};

// Called exactly once: with the chosen file, or an empty path on cancel.
using OpenFileDialogCallback = std::function<void(const std::filesystem::path&)>;

// Shows the host's file-open dialog (see OpenFileDialogAE).
void OpenFileDialog(const std::string& caption, const std::vector<OpenFileDialogFilter>& filters,
                    const OpenFileDialogCallback& onChosen);

}  // namespace nq
