#pragma once

// The enumerations of the parameter description: control types, the value
// types derived from them, flags, and the host editor a description is read
// for. Text forms are the enumerator names, compared exactly.

#include <cstdint>
#include <string_view>

namespace nq {

enum class ParameterControlType : int32_t {
    SourceClip = 0,
    Clip = 1,
    GroupBegin = 2,
    GroupEnd = 3,
    Button = 4,
    IntSlider = 5,
    FloatSlider = 6,
    Angle = 7,
    Angle3D = 8,
    Color = 9,
    Point2 = 10,
    Point3 = 11,
    Checkbox = 12,
    FilePath = 13,
    Popup = 14,
    Camera3D = 15,
    OutputDepth = 16,  // never a host parameter: always skipped
    Custom = 17,
    ImagePreview = 18,
    VersionInfo = 19,
};

enum class ParameterValueType : int32_t {
    None = 0,
    Clip = 1,
    Int = 2,
    Double = 3,
    Vec2 = 4,
    Vec3 = 5,
    Bool = 6,
    FilePath = 7,
    Popup = 8,
    Custom = 9,
};

enum class ParameterFlag : int32_t {
    Default = 0,
    ReceiveOnChangeEvent = 1,
    ExpandedAtStart = 2,
    DisplayPercent = 3,               // host shows percent, readers see fractions
    SerializeAbsoluteCoordinate = 4,  // stored point values stay in pixels
    XCoordinate = 5,                  // a slider holding one coordinate of a point
    YCoordinate = 6,
    ZCoordinate = 7,
    NotAnimatable = 8,
    Optional = 9,
    Skip = 10,  // no host parameter on this host
};

enum class HostEditor : int32_t {
    AE = 0,
    DaVinci = 1,
    Nuke = 2,
    OFXOther = 3,
    FinalCut = 4,
    NQ = 5,
};

// Exact, case-sensitive lookups; an unknown name throws (code 512).
ParameterControlType GetControlTypeFromString(std::string_view text);
ParameterFlag GetParameterFlagFromString(std::string_view text);

ParameterValueType GetValueTypeFromControl(ParameterControlType control);

// The names the skip rules compare: the host's API ("AE", "OpenFX", "FxPlug",
// "NQ") and its editor ("AE", "DaVinci", ...).
std::string_view GetHostAPIName(HostEditor host);
std::string_view GetHostEditorName(HostEditor host);
bool IsHostAPIName(HostEditor host, std::string_view text);
bool IsHostEditorName(HostEditor host, std::string_view text);

// The build configuration compared by "skipConfigs".
inline constexpr std::string_view kBuildConfigName = "Release";

}  // namespace nq
