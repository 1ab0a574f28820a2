#pragma once

// The effect's failure texts as a user reads them. The effect's framework
// reports a failure as
//   FILE(LINE): Throw in function FUNCTION() with message "TEXT" and code CODE
// (the host may cut it short); what the user needs is TEXT. A text that
// carries another failure inside it has each wrapper taken off.

#include <string>

namespace nq::tool {

std::string WithoutThrowSites(const std::string& message);

}  // namespace nq::tool
