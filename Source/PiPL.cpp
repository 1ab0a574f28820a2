#include "PiPL.h"

// The resource's bytes in a section of their own, where a resource compiler
// would have put them; kept although nothing in the library reads them.
[[gnu::used, gnu::section(".pipl")]] extern const std::array<uint8_t, kMirvoPiPL.size()> kMirvoPiPLResource =
    kMirvoPiPL;
