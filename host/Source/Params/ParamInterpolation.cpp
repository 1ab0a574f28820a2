/*
 * Blends two keyframe values of an effect parameter at a fraction t. Integer and fixed-point
 * fields are blended in double and rounded to the nearest step, while the float slider and 3-D
 * point blend in double directly. The result starts as a copy of a, so any field the switch leaves
 * alone keeps a's value, including the names pointer of a popup.
 */
#include "ParamInterpolation.h"

#include <cmath>

namespace nq::host {

namespace {

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

template <typename T>
T LerpRounded(T a, T b, double t) {
    // std::lround rounds halves away from zero: a=0, b=3, t=0.5 gives 1.5, which becomes 2, and
    // a=0, b=-3 gives -2.
    return static_cast<T>(std::lround(Lerp(static_cast<double>(a), static_cast<double>(b), t)));
}

}  // namespace

PF_ParamDefUnion InterpolateParamValue(PF_ParamType type, const PF_ParamDefUnion& a, const PF_ParamDefUnion& b,
                                       double t) {
    PF_ParamDefUnion value = a;
    switch (type) {
    case PF_Param_SLIDER: value.sd.value = LerpRounded(a.sd.value, b.sd.value, t); break;
    // Fixed-point values are blended on their raw integer, so the result lands on the nearest
    // representable step.
    case PF_Param_FIX_SLIDER: value.fd.value = LerpRounded(a.fd.value, b.fd.value, t); break;
    case PF_Param_FLOAT_SLIDER: value.fs_d.value = Lerp(a.fs_d.value, b.fs_d.value, t); break;
    case PF_Param_ANGLE: value.ad.value = LerpRounded(a.ad.value, b.ad.value, t); break;
    case PF_Param_COLOR:
        // Each channel, alpha included, is blended on its own.
        value.cd.value.alpha = LerpRounded(a.cd.value.alpha, b.cd.value.alpha, t);
        value.cd.value.red = LerpRounded(a.cd.value.red, b.cd.value.red, t);
        value.cd.value.green = LerpRounded(a.cd.value.green, b.cd.value.green, t);
        value.cd.value.blue = LerpRounded(a.cd.value.blue, b.cd.value.blue, t);
        break;
    case PF_Param_POINT:
        value.td.x_value = LerpRounded(a.td.x_value, b.td.x_value, t);
        value.td.y_value = LerpRounded(a.td.y_value, b.td.y_value, t);
        break;
    case PF_Param_POINT_3D:
        value.point3d_d.x_value = Lerp(a.point3d_d.x_value, b.point3d_d.x_value, t);
        value.point3d_d.y_value = Lerp(a.point3d_d.y_value, b.point3d_d.y_value, t);
        value.point3d_d.z_value = Lerp(a.point3d_d.z_value, b.point3d_d.z_value, t);
        break;
    default: break;  // popups, checkboxes, layers, buttons, arbitrary data: held
    }
    return value;
}

}  // namespace nq::host
