#pragma once

// Fills in the makers of the framework's editors that this library builds
// (FrameworkEditors.h). The host bridge calls it once when it is linked into
// a program; a test without the host bridge may call it itself.

namespace nq {

void RegisterFrameworkEditors();

}  // namespace nq
