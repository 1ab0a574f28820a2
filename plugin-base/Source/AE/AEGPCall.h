#pragma once

// Checks one host call of the AEGP wrappers. The call's text is written out
// at each call site as a literal (never produced from the code), and the
// exception names the calling operation.

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

#include <string>
#include <string_view>

#include <AE_GeneralPlug.h>

#define NQ_AEGP_CHECK(result, callText)                                         \
    do {                                                                        \
        const A_Err nqAegpResult = (result);                                    \
        if (nqAegpResult != A_Err_NONE) {                                       \
            NQ_THROW_CODE(nqAegpResult, "Failed to call {}", callText);         \
        }                                                                       \
    } while (false)

namespace nq::AEGP::detail {

// The zero-terminated UTF-16 text at `data`, reading at most `size` bytes.
std::u16string ReadUtf16(const void* data, std::size_t size);

}  // namespace nq::AEGP::detail
