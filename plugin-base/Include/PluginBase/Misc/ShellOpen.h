#pragma once

// Opening a document or an address with the system's default handler.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nq {

// Opens the UTF-8 path or address with the system's default handler: on
// Windows the shell's "open" verb on the target as UTF-16 (ShellExecuteW),
// elsewhere the system's opener, started directly (no shell) with the target
// as its one argument. The handler's result is not checked.
void ShellOpen(std::string_view target);

#ifndef _WIN32
// The program and arguments the system's opener is started with: the opener
// and the target as one argument, never parsed by a shell. A target that
// would read as an option is made an explicit relative path.
std::vector<std::string> ShellOpenCommand(std::string_view target);
#endif

// What ShellOpen runs. Tests install a recorder; an empty handler restores
// the system's opener. Returns the handler that was installed before.
using ShellOpenHandler = std::function<void(const std::string& target)>;
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);

}  // namespace nq
