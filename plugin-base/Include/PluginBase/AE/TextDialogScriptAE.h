#pragma once

// The ExtendScript program of the plug-in base's text dialog.

#include <string>
#include <string_view>

namespace nq {

// A resizable modal dialog showing `text` read-only under `title`, with an
// OK button. Both texts are written as escaped string literals, so no text
// can change what the program does.
std::string MakeTextDialogScript(std::string_view text, std::string_view title);

}  // namespace nq
