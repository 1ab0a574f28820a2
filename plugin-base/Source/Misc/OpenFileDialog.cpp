/*
 * Forwards the dialog's caption, filters and callback unchanged to OpenFileDialogAE.
 */
#include <PluginBase/Misc/OpenFileDialog.h>

#include <PluginBase/Misc/AE/OpenFileDialogAE.h>

namespace nq {

void OpenFileDialog(const std::string& caption, const std::vector<OpenFileDialogFilter>& filters,
                    const OpenFileDialogCallback& onChosen) {
    OpenFileDialogAE(caption, filters, onChosen);
}

}  // namespace nq
