/*
 * Drives a plug-in's arbitrary-data parameter callbacks. Each method fills a PF_ArbParamsExtra for
 * one selector, and Run stamps the parameter index and refcon and sends PF_Cmd_ARBITRARY_CALLBACK
 * through the effect instance. Any error result becomes an ArbCallError carrying the selector.
 * Flatten and Print make two calls, asking for a size first and then filling a buffer of that
 * size. Returned handles belong to the caller, who gives them back through Dispose.
 */
#include <NqHost/ArbCallbacks.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace nq::host {

// The formatted text combines selector, code and message, and each is also kept separately for
// callers that inspect them.
ArbCallError::ArbCallError(int selector, PF_Err err, std::string message)
    : std::runtime_error(fmt::format("arbitrary-data callback {} failed with {}: {}", selector, err, message)),
      mSelector(selector),
      mErr(err),
      mMessage(std::move(message)) {}

ArbCallbacks::ArbCallbacks(EffectInstance& instance, PF_ParamIndex index, void* refcon)
    : mInstance(instance), mIndex(index), mRefcon(refcon) {}

void ArbCallbacks::Run(PF_ArbParamsExtra& extra) const {
    extra.id = mIndex;
    extra.refconPV = mRefcon;
    const CallResult result = mInstance.Call(PF_Cmd_ARBITRARY_CALLBACK, nullptr, nullptr, &extra);
    if (result.err != PF_Err_NONE) {
        // which_function was set by the caller, so the error names the selector that failed;
        // nothing is returned when this throws.
        throw ArbCallError(extra.which_function, result.err, result.message);
    }
}

PF_ArbitraryH ArbCallbacks::New() const {
    // Stays null if the plug-in writes no handle, so the caller gets null rather than garbage.
    PF_ArbitraryH handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_NEW_FUNC;
    extra.u.new_func_params.arbPH = &handle;
    Run(extra);
    return handle;
}

void ArbCallbacks::Dispose(PF_ArbitraryH handle) const {
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_DISPOSE_FUNC;
    extra.u.dispose_func_params.arbH = handle;
    Run(extra);
}

PF_ArbitraryH ArbCallbacks::Copy(PF_ArbitraryH source) const {
    PF_ArbitraryH handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_COPY_FUNC;
    extra.u.copy_func_params.src_arbH = source;
    extra.u.copy_func_params.dst_arbPH = &handle;
    Run(extra);
    return handle;
}

std::vector<uint8_t> ArbCallbacks::Flatten(PF_ArbitraryH handle) const {
    A_u_long size = 0;
    PF_ArbParamsExtra sizeExtra{};
    sizeExtra.which_function = PF_Arbitrary_FLAT_SIZE_FUNC;
    sizeExtra.u.flat_size_func_params.arbH = handle;
    sizeExtra.u.flat_size_func_params.flat_data_sizePLu = &size;
    Run(sizeExtra);

    // The size reported by the first call sizes the buffer; a size of zero gives an empty vector.
    std::vector<uint8_t> bytes(size);
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_FLATTEN_FUNC;
    extra.u.flatten_func_params.arbH = handle;
    // The capacity is passed along with the buffer so the plug-in knows how much it may write.
    extra.u.flatten_func_params.buf_sizeLu = size;
    extra.u.flatten_func_params.flat_dataPV = bytes.data();
    Run(extra);
    return bytes;
}

PF_ArbitraryH ArbCallbacks::Unflatten(std::span<const uint8_t> data) const {
    // A_u_long may be narrower than size_t; a size that does not fit is refused before any
    // callback instead of being truncated.
    if (data.size() > std::numeric_limits<A_u_long>::max()) {
        throw std::length_error(fmt::format("{} flattened bytes are too many for the callback", data.size()));
    }
    PF_ArbitraryH handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_UNFLATTEN_FUNC;
    extra.u.unflatten_func_params.buf_sizeLu = static_cast<A_u_long>(data.size());
    // Empty input passes a null pointer with a size of 0.
    extra.u.unflatten_func_params.flat_dataPV = data.empty() ? nullptr : data.data();
    extra.u.unflatten_func_params.arbPH = &handle;
    Run(extra);
    return handle;
}

PF_ArbitraryH ArbCallbacks::Interpolate(double t, PF_ArbitraryH left, PF_ArbitraryH right) const {
    PF_ArbitraryH handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_INTERP_FUNC;
    extra.u.interp_func_params.left_arbH = left;
    extra.u.interp_func_params.right_arbH = right;
    extra.u.interp_func_params.tF = t;
    extra.u.interp_func_params.interpPH = &handle;
    Run(extra);
    return handle;
}

PF_ArbCompareResult ArbCallbacks::Compare(PF_ArbitraryH a, PF_ArbitraryH b) const {
    // Starts at -1, so -1 is returned if the plug-in writes no result.
    PF_ArbCompareResult result = -1;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_COMPARE_FUNC;
    extra.u.compare_func_params.a_arbH = a;
    extra.u.compare_func_params.b_arbH = b;
    extra.u.compare_func_params.compareP = &result;
    Run(extra);
    return result;
}

std::string ArbCallbacks::Print(PF_ArbitraryH handle) const {
    A_u_long size = 0;
    PF_ArbParamsExtra sizeExtra{};
    sizeExtra.which_function = PF_Arbitrary_PRINT_SIZE_FUNC;
    sizeExtra.u.print_size_func_params.arbH = handle;
    sizeExtra.u.print_size_func_params.print_sizePLu = &size;
    Run(sizeExtra);

    std::vector<A_char> buffer(size);
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_PRINT_FUNC;
    extra.u.print_func_params.arbH = handle;
    extra.u.print_func_params.print_sizeLu = size;
    extra.u.print_func_params.print_bufferPC = buffer.data();
    Run(extra);
    // The text ends at the first NUL, or at the buffer's end if there is none. For example, an
    // 8-byte buffer holding "abc" and a NUL gives "abc".
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return std::string(buffer.begin(), end);
}

PF_ArbitraryH ArbCallbacks::Scan(std::string_view text) const {
    // Copied into a std::string because c_str supplies the terminator a string_view does not
    // guarantee.
    const std::string terminated(text);
    if (terminated.size() + 1 > std::numeric_limits<A_u_long>::max()) {
        throw std::length_error(fmt::format("{} bytes of text are too many for the callback", text.size()));
    }
    PF_ArbitraryH handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_SCAN_FUNC;
    extra.u.scan_func_params.bufPC = terminated.c_str();
    // The count includes the terminator: "ab" is passed as 3 bytes.
    extra.u.scan_func_params.bytes_to_scanLu = static_cast<A_u_long>(terminated.size() + 1);
    extra.u.scan_func_params.arbPH = &handle;
    Run(extra);
    return handle;
}

}  // namespace nq::host
