// Custom parameter values read and written as their value types.

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

namespace nq {

namespace {

// Builds T from the starting arguments, then lets FromJSON read the parameter's stored custom JSON
// text over it. The caller owns the result.
template <typename T, typename... Args>
std::unique_ptr<T> ReadCustom(ParameterCurrentValueGetter& getter, int32_t index, Args&&... start) {
    auto value = std::make_unique<T>(std::forward<Args>(start)...);
    value->FromJSON(getter.GetCustom(index));
    return value;
}

// Used as both colors passed to the gradient constructors before their JSON is read.
const glm::vec3 kWhite(1.0f, 1.0f, 1.0f);

}  // namespace

std::unique_ptr<Ramp> ParameterCurrentValueGetter::GetRamp(int32_t index) {
    return ReadCustom<Ramp>(*this, index, 0, 1.0f, 1.0f);
}

std::unique_ptr<Gradient> ParameterCurrentValueGetter::GetGradient(int32_t index) {
    return ReadCustom<Gradient>(*this, index, Gradient::kKeyOklab, kWhite, kWhite);
}

std::unique_ptr<GradientColorSpace> ParameterCurrentValueGetter::GetGradientColorSpace(int32_t index) {
    return ReadCustom<GradientColorSpace>(*this, index, GradientColorSpace::kKeyMix, kWhite, kWhite);
}

std::unique_ptr<VectorPath2DData> ParameterCurrentValueGetter::GetVectorPath2D(int32_t index) {
    return ReadCustom<VectorPath2DData>(*this, index);
}

// Writes the value's type name together with its JSON text, the same text the getters above parse
// back through FromJSON.
void ParameterValueSetter::SetCustomValue(int32_t index, const CustomBase& value) {
    SetCustom(index, value.TypeName(), value.ToJSON());
}

}  // namespace nq
