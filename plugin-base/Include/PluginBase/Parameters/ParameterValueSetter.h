#pragma once

// The one writer of parameter values, the inverse of the current getter:
// typed setters addressed by description position, with the inverse of the
// getters' scaling, over virtual Do... operations that write one
// description in the host's terms. Every typed setter does nothing for a
// description without a host parameter on this host.

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

class CustomBase;

class ParameterValueSetter : public ParameterDescriptionGetter {
public:
    ParameterValueSetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    ~ParameterValueSetter() override;

    void SetInt(int32_t index, int value);
    void SetDouble(int32_t index, double value);
    void SetSerializedVec2(int32_t index, const glm::vec2& value);
    void SetVec3(int32_t index, const glm::vec3& value);
    void SetSerializedVec3(int32_t index, const glm::vec3& value);
    void SetBool(int32_t index, bool value);
    void SetFilePath(int32_t index, const std::u16string& path);
    void SetClipPath(int32_t index, const std::u16string& path);
    void ResetFilePath(int32_t index);
    void SetPopup(int32_t index, int choice);
    void SetCustom(int32_t index, const std::string& typeName, const std::string& json);
    // A Custom parameter from a value: its type name and JSON text.
    void SetCustomValue(int32_t index, const CustomBase& value);

    // Unscaled writers of split 3-D controls, by config.
    void SetAngle3(const ParameterDescription& description, const glm::vec3& radians);
    void SetPoint3(const ParameterDescription& description, const glm::vec3& value);

    const SpatialValues& GetSpatialValues() const { return mSpatialValues; }

protected:
    virtual void DoSetInt(const ParameterDescription& description, int value) = 0;
    virtual void DoSetDouble(const ParameterDescription& description, double value) = 0;
    virtual void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) = 0;
    virtual void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) = 0;
    virtual void DoSetBool(const ParameterDescription& description, bool value) = 0;
    virtual void DoSetFilePath(const ParameterDescription& description, const std::u16string& path) = 0;
    virtual void DoSetClipPath(const ParameterDescription& description, const std::u16string& path) = 0;
    virtual void DoResetFilePath(const ParameterDescription& description) = 0;
    virtual void DoSetPopup(const ParameterDescription& description, int choice) = 0;
    virtual void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                             const std::string& json) = 0;

private:
    // The description at index, or null when it has no host parameter.
    const ParameterDescription* GetWritable(int32_t index, ParameterValueType expected) const;

    SpatialValues mSpatialValues;
};

}  // namespace nq
