#pragma once

#include <SPBasic.h>

namespace nq::host {

// The basic suite's function table over Host::Current().
SPBasicSuite MakeBasicSuite();

}  // namespace nq::host
