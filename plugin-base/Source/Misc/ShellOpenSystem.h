#pragma once

// The system's own opener behind nq::ShellOpen, one per platform
// (Linux/ShellOpen.cpp, Win/ShellOpen.cpp).

#include <string>

namespace nq::detail {

// Opens the UTF-8 path or address with the system's default handler; the
// handler's result is not checked.
void OpenWithSystem(const std::string& target);

}  // namespace nq::detail
