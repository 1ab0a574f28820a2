/*
 * Implements the host's arbitrary-data callbacks for Ramp, Gradient, GradientColorSpace and
 * VectorPath2DData values. HandleArbitraryCallback takes the handler from the callback's refcon,
 * checks the host's output pointer and dispatches to the matching ArbHandlerAE method. Methods
 * that create a value go through MakeHandle, which constructs the default value in place in new
 * handle memory and then fills it. Methods that read a value lock it with LockedValue for the
 * call. ArbTraits supplies each type's default, flat form and interpolation, while printing and
 * scanning use the value's JSON text.
 */
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

namespace nq {

namespace {

// What the handler needs of each value type: its default, its flat form and
// its interpolation into an existing value.
template <typename T>
struct ArbTraits;

// ToBin with a null buffer serves as the size query for the flat form, and the same call with a
// buffer writes it. The JSON traits below follow the same pattern.
template <>
struct ArbTraits<Ramp> {
    static Ramp Default() { return Ramp(0, 1.0f, 1.0f); }
    static size_t FlatSize(const Ramp& value) { return value.ToBin(nullptr); }
    static void Flatten(const Ramp& value, void* buffer) { value.ToBin(static_cast<uint8_t*>(buffer)); }
    static void Unflatten(Ramp& value, size_t size, const void* data) {
        value.FromBin(size, static_cast<const uint8_t*>(data));
    }
    static void Interpolate(Ramp& value, double t, const Ramp& a, const Ramp& b) { value.InterpolateKeys(t, a, b); }
};

// The gradients keep their JSON text as the flat form.
template <typename T>
struct JSONTextTraits {
    static size_t FlatSize(const T& value) { return value.ToJSONText(nullptr); }
    static void Flatten(const T& value, void* buffer) { value.ToJSONText(static_cast<char*>(buffer)); }
    static void Unflatten(T& value, size_t size, const void* data) {
        value.FromJSONText(size, static_cast<const char*>(data));
    }
    static void Interpolate(T& value, double t, const T& a, const T& b) { value.InterpolateFrom(t, a, b); }
};

template <>
struct ArbTraits<Gradient> : JSONTextTraits<Gradient> {
    static Gradient Default() { return Gradient(3, glm::vec3(1.0f), glm::vec3(1.0f)); }
};

template <>
struct ArbTraits<GradientColorSpace> : JSONTextTraits<GradientColorSpace> {
    static GradientColorSpace Default() { return GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f)); }
};

template <>
struct ArbTraits<VectorPath2DData> {
    static VectorPath2DData Default() { return VectorPath2DData(); }
    static size_t FlatSize(const VectorPath2DData& value) { return value.WriteJSON(nullptr); }
    static void Flatten(const VectorPath2DData& value, void* buffer) { value.WriteJSON(static_cast<char*>(buffer)); }
    static void Unflatten(VectorPath2DData& value, size_t size, const void* data) {
        value.ReadJSON(size, static_cast<const char*>(data));
    }
    static void Interpolate(VectorPath2DData& value, double t, const VectorPath2DData& a, const VectorPath2DData& b) {
        value.AssignInterpolated(t, a, b);
    }
};

// The value in a host handle, locked for the guard's life.
template <typename T>
class LockedValue {
public:
    // A default value is built here only to name the type in the error.
    explicit LockedValue(PF_ArbitraryH handle) : mHandle(handle) {
        if (handle == nullptr) {
            NQ_THROW("The host passed a null {} handle", ArbTraits<T>::Default().TypeName());
        }
        // The handle's memory is taken to already hold a constructed T, as MakeHandle leaves it.
        mValue = static_cast<T*>(handle::Lock(handle));
    }
    // The unlock also runs when the caller's use of the value throws.
    ~LockedValue() { handle::Unlock(mHandle); }
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    T& Get() const { return *mValue; }

private:
    PF_ArbitraryH mHandle;
    T* mValue = nullptr;
};

// A new handle holding the default value, then filled. When anything fails
// the value is destroyed and the handle disposed of before the error leaves.
template <typename T, typename Fill>
PF_ArbitraryH MakeHandle(Fill&& fill) {
    // Placement new below needs the handle memory to be aligned for T.
    static_assert(alignof(T) <= alignof(std::max_align_t), "host handle memory is max_align_t aligned");
    PF_ArbitraryH handle = handle::New(sizeof(T));
    void* memory = nullptr;
    T* value = nullptr;
    // memory and value stay null until each step succeeds, so the catch undoes exactly the steps
    // that were done.
    try {
        memory = handle::Lock(handle);
        value = new (memory) T(ArbTraits<T>::Default());
        // Value getters and setters reach the value as the CustomBase at the
        // start of the handle's memory.
        if (static_cast<CustomBase*>(value) != memory) {
            NQ_THROW("A {} does not start with its CustomBase", value->TypeName());
        }
        fill(*value);
    } catch (...) {
        if (value) {
            value->~T();
        }
        if (memory) {
            handle::Unlock(handle);
        }
        handle::Dispose(handle);
        // Rethrows the original exception after the cleanup.
        throw;
    }
    // The handle is returned unlocked, with the value alive inside it.
    handle::Unlock(handle);
    return handle;
}

A_u_long ToHostSize(size_t size) {
    // Sizes that A_u_long cannot hold throw instead of being truncated.
    if (size > std::numeric_limits<A_u_long>::max()) {
        NQ_THROW("A value of {} bytes is too large for the host", size);
    }
    return static_cast<A_u_long>(size);
}

template <typename P>
P* Required(P* pointer, const char* what) {
    if (pointer == nullptr) {
        NQ_THROW("The host passed no {}", what);
    }
    return pointer;
}

}  // namespace

template <typename T>
ArbHandlerAE<T>& ArbHandlerAE<T>::Get() {
    // A function-local static gives one handler per value type, created on first use.
    static ArbHandlerAE handler;
    return handler;
}

template <typename T>
PF_ArbitraryH ArbHandlerAE<T>::New() const {
    // A new value is just the type's default.
    return MakeHandle<T>([](T&) {});
}

template <typename T>
void ArbHandlerAE<T>::Dispose(PF_ArbitraryH handle) const {
    if (handle == nullptr) {
        return;
    }
    {
        LockedValue<T> value(handle);
        // The destructor is run explicitly because the object was made with placement new. The
        // lock's scope closes first, so the handle is unlocked before it is disposed of.
        value.Get().~T();
    }
    handle::Dispose(handle);
}

template <typename T>
PF_ArbitraryH ArbHandlerAE<T>::Copy(PF_ArbitraryH source) const {
    // The source is locked only while it is copy-assigned into the new default value.
    return MakeHandle<T>([source](T& value) {
        LockedValue<T> from(source);
        value = from.Get();
    });
}

template <typename T>
A_u_long ArbHandlerAE<T>::FlatSize(PF_ArbitraryH handle) const {
    LockedValue<T> value(handle);
    return ToHostSize(ArbTraits<T>::FlatSize(value.Get()));
}

template <typename T>
void ArbHandlerAE<T>::Flatten(PF_ArbitraryH handle, A_u_long size, void* buffer) const {
    LockedValue<T> value(handle);
    // The host sizes the buffer from FlatSize; a smaller one is refused
    // rather than overrun.
    const size_t needed = ArbTraits<T>::FlatSize(value.Get());
    // The flat size is computed again here rather than taken from an earlier FlatSize call.
    if (buffer == nullptr || size < needed) {
        NQ_THROW("The flatten buffer of {} bytes is too small for the {} bytes of a {}",
                      buffer ? size : 0u, needed, value.Get().TypeName());
    }
    ArbTraits<T>::Flatten(value.Get(), buffer);
}

template <typename T>
PF_ArbitraryH ArbHandlerAE<T>::Unflatten(A_u_long size, const void* data) const {
    return MakeHandle<T>([size, data](T& value) { ArbTraits<T>::Unflatten(value, size, data); });
}

template <typename T>
PF_ArbitraryH ArbHandlerAE<T>::Interpolate(double t, PF_ArbitraryH left, PF_ArbitraryH right) const {
    return MakeHandle<T>([t, left, right](T& value) {
        LockedValue<T> a(left);
        LockedValue<T> b(right);
        ArbTraits<T>::Interpolate(value, t, a.Get(), b.Get());
    });
}

template <typename T>
PF_ArbCompareResult ArbHandlerAE<T>::Compare(PF_ArbitraryH a, PF_ArbitraryH b) const {
    LockedValue<T> first(a);
    LockedValue<T> second(b);
    return first.Get().Equals(second.Get()) ? PF_ArbCompare_EQUAL : PF_ArbCompare_NOT_EQUAL;
}

template <typename T>
A_u_long ArbHandlerAE<T>::PrintSize(PF_ArbitraryH handle) const {
    LockedValue<T> value(handle);
    // The extra byte is for the terminating NUL that Print writes.
    return ToHostSize(value.Get().ToJSONText(nullptr) + 1);
}

template <typename T>
void ArbHandlerAE<T>::Print(PF_ArbitraryH handle, A_u_long size, A_char* buffer) const {
    LockedValue<T> value(handle);
    const std::string text = value.Get().ToJSON();
    // The buffer must hold the text plus its NUL.
    if (buffer == nullptr || size < text.size() + 1) {
        NQ_THROW("The print buffer of {} bytes is too small for the {} bytes of a {}",
                      buffer ? size : 0u, text.size() + 1, value.Get().TypeName());
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
}

template <typename T>
PF_ArbitraryH ArbHandlerAE<T>::Scan(A_u_long size, const A_char* text) const {
    // The text ends at its NUL or after size bytes, whichever comes first.
    const size_t length = text ? static_cast<size_t>(std::find(text, text + size, '\0') - text) : 0;
    return MakeHandle<T>([text, length](T& value) {
        value.FromJSON(text ? std::string_view(text, length) : std::string_view());
    });
}

void ArbHandlerBaseAE::HandleArbitraryCallback(PF_ArbParamsExtra& extra) {
    // A null handler throws, naming the selector.
    const auto* handler = static_cast<const ArbHandlerBaseAE*>(extra.refconPV);
    if (handler == nullptr) {
        NQ_THROW("The arbitrary-data callback {} carries no handler",
                      extra.which_function);
    }
    auto& u = extra.u;
    switch (extra.which_function) {
    case PF_Arbitrary_NEW_FUNC: {
        // Required throws instead of writing through a null output pointer.
        PF_ArbitraryH* result = Required(u.new_func_params.arbPH, "handle pointer for a new value");
        *result = handler->New();
        break;
    }
    // Dispose returns quietly for a null handle.
    case PF_Arbitrary_DISPOSE_FUNC: handler->Dispose(u.dispose_func_params.arbH); break;
    case PF_Arbitrary_COPY_FUNC: {
        PF_ArbitraryH* result = Required(u.copy_func_params.dst_arbPH, "handle pointer for a copy");
        *result = handler->Copy(u.copy_func_params.src_arbH);
        break;
    }
    case PF_Arbitrary_FLAT_SIZE_FUNC: {
        A_u_long* result = Required(u.flat_size_func_params.flat_data_sizePLu, "flat size pointer");
        *result = handler->FlatSize(u.flat_size_func_params.arbH);
        break;
    }
    case PF_Arbitrary_FLATTEN_FUNC:
        handler->Flatten(u.flatten_func_params.arbH, u.flatten_func_params.buf_sizeLu,
                         u.flatten_func_params.flat_dataPV);
        break;
    case PF_Arbitrary_UNFLATTEN_FUNC: {
        PF_ArbitraryH* result = Required(u.unflatten_func_params.arbPH, "handle pointer for an unflattened value");
        *result = handler->Unflatten(u.unflatten_func_params.buf_sizeLu, u.unflatten_func_params.flat_dataPV);
        break;
    }
    case PF_Arbitrary_INTERP_FUNC: {
        PF_ArbitraryH* result = Required(u.interp_func_params.interpPH, "handle pointer for an interpolated value");
        *result = handler->Interpolate(u.interp_func_params.tF, u.interp_func_params.left_arbH,
                                       u.interp_func_params.right_arbH);
        break;
    }
    case PF_Arbitrary_COMPARE_FUNC: {
        PF_ArbCompareResult* result = Required(u.compare_func_params.compareP, "comparison result pointer");
        *result = handler->Compare(u.compare_func_params.a_arbH, u.compare_func_params.b_arbH);
        break;
    }
    case PF_Arbitrary_PRINT_SIZE_FUNC: {
        A_u_long* result = Required(u.print_size_func_params.print_sizePLu, "print size pointer");
        *result = handler->PrintSize(u.print_size_func_params.arbH);
        break;
    }
    case PF_Arbitrary_PRINT_FUNC:
        handler->Print(u.print_func_params.arbH, u.print_func_params.print_sizeLu, u.print_func_params.print_bufferPC);
        break;
    case PF_Arbitrary_SCAN_FUNC: {
        PF_ArbitraryH* result = Required(u.scan_func_params.arbPH, "handle pointer for a scanned value");
        *result = handler->Scan(u.scan_func_params.bytes_to_scanLu, u.scan_func_params.bufPC);
        break;
    }
    // Any other selector is ignored, and nothing is written back to the host.
    default: break;
    }
}

template class ArbHandlerAE<Ramp>;
template class ArbHandlerAE<Gradient>;
template class ArbHandlerAE<GradientColorSpace>;
template class ArbHandlerAE<VectorPath2DData>;

}  // namespace nq
