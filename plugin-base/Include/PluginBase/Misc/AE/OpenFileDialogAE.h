#pragma once

// The file-open dialog as an ExtendScript program run by the host.

#include <PluginBase/Misc/OpenFileDialog.h>

#include <string>
#include <vector>

namespace nq {

// "Caption:*.ext1;*.ext2" per filter, filters separated by ",".
std::string MakeOpenFileDialogFilterText(const std::vector<OpenFileDialogFilter>& filters);

// The program: its value is the chosen file's platform path, or the empty
// string on cancel. Caption and filter text are written as escaped string
// literals, so no text can change what the program does.
std::string MakeOpenFileDialogScript(const std::string& caption, const std::vector<OpenFileDialogFilter>& filters);

// Runs the dialog through the host's scripting and calls onChosen once.
// Fails when the host cannot run scripts now.
void OpenFileDialogAE(const std::string& caption, const std::vector<OpenFileDialogFilter>& filters,
                      const OpenFileDialogCallback& onChosen);

}  // namespace nq
