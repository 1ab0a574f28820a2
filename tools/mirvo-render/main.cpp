// mirvo-render: renders frames of the Mirvo effect to PNG files through the
// in-process host. See --help.

#include "RenderOptions.h"
#include "RenderSession.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The Mirvo library next to this program (an installed pair), else the one
// of the build tree this program was built in.
std::filesystem::path DefaultPlugin() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / NQ_MIRVO_LIBRARY_NAME;
        if (std::filesystem::is_regular_file(beside, error)) {
            return beside;
        }
    }
    return NQ_MIRVO_LIBRARY_BUILT;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    nq::tool::RenderOptions options;
    try {
        options = nq::tool::ParseOptions(arguments);
    } catch (const std::exception& e) {
        // InputError, and whatever else reading the input met: nothing ran.
        std::cerr << "mirvo-render: " << e.what() << "\n";
        return nq::tool::kExitBadInput;
    }
    if (options.help) {
        std::cout << nq::tool::HelpText();
        return nq::tool::kExitSuccess;
    }
    // Absolute, so that the loader opens this file rather than searching
    // its library folders for the name.
    std::filesystem::path plugin = std::filesystem::absolute(options.plugin ? *options.plugin : DefaultPlugin());
    if (!options.plugin) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(plugin, error)) {
            std::cerr << "mirvo-render: no Mirvo library next to the program nor at \"" << plugin.string()
                      << "\": build it, or name one with --plugin\n";
            return nq::tool::kExitBadInput;
        }
    }
    const bool progress = options.progress || isatty(STDERR_FILENO) == 1;
    return nq::tool::RunRender(options, plugin, std::cerr, progress);
}
