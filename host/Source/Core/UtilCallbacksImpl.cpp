/*
 * Fills the ANSI math and string callbacks with the C runtime functions. Each double function is a
 * template argument, so every instantiation is a stateless plain function with the A_FpLong
 * signature the struct expects. Members not assigned stay value-initialized.
 */
#include "UtilCallbacksImpl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace nq::host {

namespace {

// The function is fixed at compile time, giving one distinct function pointer per math routine
// with no captured state.
template <double (*F)(double)>
A_FpLong Unary(A_FpLong x) {
    return F(x);
}

template <double (*F)(double, double)>
A_FpLong Binary(A_FpLong x, A_FpLong y) {
    return F(x, y);
}

A_char* StringCopy(A_char* dest, const A_char* src) {
    return std::strcpy(dest, src);
}

}  // namespace

PF_UtilCallbacks MakeUtilCallbacks() {
    PF_UtilCallbacks utils{};
    PF_ANSICallbacks& ansi = utils.ansi;
    ansi.atan = &Unary<std::atan>;
    ansi.atan2 = &Binary<std::atan2>;
    ansi.ceil = &Unary<std::ceil>;
    ansi.cos = &Unary<std::cos>;
    ansi.exp = &Unary<std::exp>;
    ansi.fabs = &Unary<std::fabs>;
    ansi.floor = &Unary<std::floor>;
    ansi.fmod = &Binary<std::fmod>;
    ansi.hypot = &Binary<std::hypot>;
    ansi.log = &Unary<std::log>;
    ansi.log10 = &Unary<std::log10>;
    ansi.pow = &Binary<std::pow>;
    ansi.sin = &Unary<std::sin>;
    ansi.sqrt = &Unary<std::sqrt>;
    ansi.tan = &Unary<std::tan>;
    // sprintf is assigned without a wrapper, so its signature already matches the callback's type.
    ansi.sprintf = &std::sprintf;
    ansi.strcpy = &StringCopy;
    ansi.asin = &Unary<std::asin>;
    ansi.acos = &Unary<std::acos>;
    return utils;
}

}  // namespace nq::host
