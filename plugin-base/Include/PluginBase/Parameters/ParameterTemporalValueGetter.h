/*
 * Abstract reader of parameter values at a given host Time: a derived reader implements the pure
 * Do... operations for its host, and may keep or override the two non-pure ones, the vector-path
 * query and the multi-path file read. The SpatialValues given at construction are held for its
 * lifetime and read back through GetSpatialValues by the wrappers that scale points and coordinate
 * sliders.
 */
#pragma once

// A reader of parameter values at any time. Its operations mirror the
// current getter's Do... operations with a time added; callers that want
// typed, scaled values wrap it in a ParameterCurrentValueGetterFromTemporal.

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/Parameters/ParameterTime.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

// The deleter is a std::function, so whoever makes a query decides how it is destroyed.
class VectorPath2DQuery;
using VectorPath2DQueryPtr = std::unique_ptr<VectorPath2DQuery, std::function<void(VectorPath2DQuery*)>>;

class ParameterTemporalValueGetter : public ParameterDescriptionGetter {
public:
    ParameterTemporalValueGetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    ~ParameterTemporalValueGetter() override;

    const SpatialValues& GetSpatialValues() const { return mSpatialValues; }

    virtual VectorPath2DQueryPtr DoGetVectorPath2DQuery(const Time& time);
    // Each read takes the description and the time; turning results into scaled, caller-facing
    // units is left to the wrapper that reads GetSpatialValues.
    virtual int DoGetInt(const ParameterDescription& description, const Time& time) = 0;
    virtual double DoGetDouble(const ParameterDescription& description, const Time& time) = 0;
    virtual glm::vec2 DoGetVec2(const ParameterDescription& description, const Time& time) = 0;
    virtual glm::vec3 DoGetVec3(const ParameterDescription& description, const Time& time) = 0;
    virtual bool DoGetBool(const ParameterDescription& description, const Time& time) = 0;
    virtual std::u16string DoGetFilePath(const ParameterDescription& description, const Time& time,
                                         bool report) = 0;
    virtual std::vector<std::u16string> DoGetFilePaths(const ParameterDescription& description, const Time& time,
                                                       bool report);
    virtual std::u16string DoGetClipPath(const ParameterDescription& description, const Time& time) = 0;
    virtual bool DoHasClip(const ParameterDescription& description, const Time& time) = 0;
    virtual int DoGetPopup(const ParameterDescription& description, const Time& time) = 0;
    virtual std::string DoGetCustom(const ParameterDescription& description, const Time& time) = 0;

private:
    // Held by value, so the reader has its own scaling values instead of referring to the caller's
    // object.
    SpatialValues mSpatialValues;
};

}  // namespace nq
