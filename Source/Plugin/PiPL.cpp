#include "PiPL.h"

// The resource's bytes in a section of their own, where a resource compiler
// would have put them; kept although nothing in the library reads them.
// AddressSanitizer must not pad the section with a red zone (clang would;
// gcc leaves such variables alone and warns about the attribute).
#if defined(__clang__)
#define NQ_NO_RED_ZONE [[gnu::no_sanitize_address]]
#else
#define NQ_NO_RED_ZONE
#endif
NQ_NO_RED_ZONE [[gnu::used, gnu::section(".pipl")]] extern const std::array<uint8_t, kMirvoPiPL.size()> kMirvoPiPLResource =
    kMirvoPiPL;
