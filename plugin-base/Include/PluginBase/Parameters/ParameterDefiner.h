/*
 * A pure interface: a concrete definer must implement every control type's operation. Ranges,
 * precision, labels, choices and defaults arrive as arguments, and operations that take only the
 * description read anything else from it.
 */
#pragma once

// Defines the host parameters, one operation per control type, called by
// the parameters manager in description order with the settings and
// defaults the description implies. Every operation adds nothing for a
// description without a host index.

#include <PluginBase/Parameters/ParameterDescription.h>

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

class ParameterCustomSettings;

class ParameterDefiner {
public:
    // Virtual so that an owner can delete a concrete definer through this base.
    virtual ~ParameterDefiner() = default;

    virtual void DefineSourceClip(const ParameterDescription& description) = 0;
    virtual void DefineClip(const ParameterDescription& description) = 0;
    virtual void DefineGroupBegin(const ParameterDescription& description) = 0;
    virtual void DefineGroupEnd(const ParameterDescription& description) = 0;
    // The valid range bounds what the host accepts; the display range is only what the slider
    // shows.
    virtual void DefineIntSlider(const ParameterDescription& description, int validMin, int validMax, int displayMin,
                                 int displayMax) = 0;
    // The default is passed here because the float slider settings record has no default field.
    virtual void DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                                   double displayMin, double displayMax, int precision, double defaultValue) = 0;
    // The default in degrees.
    virtual void DefineAngle(const ParameterDescription& description, double validMin, double validMax,
                             double defaultValue) = 0;
    // By the description's Angle3D settings config, this is one host parameter holding three
    // angles or three Angle parameters.
    virtual void DefineAngle3D(const ParameterDescription& description) = 0;
    virtual void DefineColor(const ParameterDescription& description) = 0;
    virtual void DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue) = 0;
    // By the Point3 settings config, this is one 3-D point, a 2-D point plus a z slider, or three
    // sliders.
    virtual void DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue) = 0;
    virtual void DefineButton(const ParameterDescription& description, const std::string& label) = 0;
    virtual void DefineCheckbox(const ParameterDescription& description, const std::string& label) = 0;
    virtual void DefineFilePath(const ParameterDescription& description) = 0;
    // Choices are listed in order, and the value getter reads the popup back as a 0-based position
    // among them.
    virtual void DefinePopup(const ParameterDescription& description, const std::vector<std::string>& choices) = 0;
    virtual void DefineCamera3D(const ParameterDescription& description) = 0;
    virtual void DefineOutputDepth(const ParameterDescription& description) = 0;
    virtual void DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings) = 0;
    virtual void DefineImagePreview(const ParameterDescription& description) = 0;
    virtual void DefineVersionInfo(const ParameterDescription& description) = 0;
};

}  // namespace nq
