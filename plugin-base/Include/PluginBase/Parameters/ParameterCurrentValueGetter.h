#pragma once

// The one reader of parameter values now. Callers use the typed accessors,
// addressed by description position; implementations answer the virtual
// Do... operations for one description, in the host's own terms converted
// to the framework's (radians, fractions, 0-based popups, full-resolution
// pixels). The accessors add the spatial scaling and hide how split 3-D
// controls are made of several host parameters.

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>
#include <PluginBase/Script/ScriptValueSource.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

class Gradient;
class GradientColorSpace;
class Ramp;
class VectorPath2DData;
class VectorPath2DQuery;

using VectorPath2DQueryPtr = std::unique_ptr<VectorPath2DQuery, std::function<void(VectorPath2DQuery*)>>;

class ParameterCurrentValueGetter : public ParameterDescriptionGetter, public ScriptValueSource {
public:
    ParameterCurrentValueGetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    ~ParameterCurrentValueGetter() override;

    int GetInt(int32_t index);
    double GetDouble(int32_t index);
    float GetFloat(int32_t index);
    glm::vec2 GetVec2(int32_t index);
    glm::vec2 GetSerializedVec2(int32_t index);
    glm::vec3 GetVec3(int32_t index);
    glm::vec3 GetSerializedVec3(int32_t index);
    bool GetBool(int32_t index);
    std::u16string GetFilePath(int32_t index, bool report);
    std::vector<std::u16string> GetFilePaths(int32_t index, bool report);
    std::u16string GetClipPath(int32_t index);
    bool HasClip(int32_t index);
    int GetPopup(int32_t index);
    std::string GetCustom(int32_t index);

    // The value as a script's "ParameterCurrentValueGetter" reads it:
    // serialized vectors, paths in UTF-8, undefined for clips.
    ScriptValue GetScriptValue(int32_t index) override;
    VectorPath2DQueryPtr GetVectorPath2DQuery();

    // The value of a Custom parameter as its type: the type's starting value
    // replaced from the parameter's JSON text. Each read is a fresh copy;
    // write a changed one back with ParameterValueSetter::SetCustomValue.
    std::unique_ptr<Ramp> GetRamp(int32_t index);
    std::unique_ptr<Gradient> GetGradient(int32_t index);
    std::unique_ptr<GradientColorSpace> GetGradientColorSpace(int32_t index);
    std::unique_ptr<VectorPath2DData> GetVectorPath2D(int32_t index);

    // Unscaled readers of split 3-D controls, by config.
    glm::vec3 GetAngle3(const ParameterDescription& description);
    glm::vec3 GetPoint3(const ParameterDescription& description);

    const SpatialValues& GetSpatialValues() const { return mSpatialValues; }

protected:
    virtual VectorPath2DQueryPtr DoGetVectorPath2DQuery();
    virtual int DoGetInt(const ParameterDescription& description) = 0;
    virtual double DoGetDouble(const ParameterDescription& description) = 0;
    virtual glm::vec2 DoGetVec2(const ParameterDescription& description) = 0;
    virtual glm::vec3 DoGetVec3(const ParameterDescription& description) = 0;
    virtual bool DoGetBool(const ParameterDescription& description) = 0;
    virtual std::u16string DoGetFilePath(const ParameterDescription& description, bool report) = 0;
    // One element for a non-empty path, none for an empty one.
    virtual std::vector<std::u16string> DoGetFilePaths(const ParameterDescription& description, bool report);
    virtual std::u16string DoGetClipPath(const ParameterDescription& description) = 0;
    virtual bool DoHasClip(const ParameterDescription& description) = 0;
    virtual int DoGetPopup(const ParameterDescription& description) = 0;
    virtual std::string DoGetCustom(const ParameterDescription& description) = 0;

private:
    SpatialValues mSpatialValues;
};

}  // namespace nq
