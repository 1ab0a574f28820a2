#pragma once

// Defines the host parameters of one parameter setup call: one PF_ParamDef
// per control, added with PF_ADD_PARAM. The constructor declares the number
// of parameters; the destructor registers the custom UI when custom-drawn
// controls were defined. Labels come from the properties given (the initial
// properties, after the UI rules ran over the defaults), defaults from the
// registry's default-value getter. Lives for one call on its thread.

#include <PluginBase/Parameters/ParameterDefiner.h>

#include <AE_Effect.h>

namespace nq {

class ParameterProperties;
class ParametersManagerBase;

class ParameterDefinerAE : public ParameterDefiner {
public:
    // Sets out_data's num_params: the input layer plus every host
    // parameter the descriptions define.
    ParameterDefinerAE(const ParametersManagerBase& registry, ParameterProperties& properties);
    ~ParameterDefinerAE() override;
    ParameterDefinerAE(const ParameterDefinerAE&) = delete;
    ParameterDefinerAE& operator=(const ParameterDefinerAE&) = delete;

    // The parameters the descriptions define (num_params without the input
    // layer).
    static int32_t CountHostParameters(const ParametersManagerBase& registry);

    void DefineSourceClip(const ParameterDescription& description) override;
    void DefineClip(const ParameterDescription& description) override;
    void DefineGroupBegin(const ParameterDescription& description) override;
    void DefineGroupEnd(const ParameterDescription& description) override;
    void DefineIntSlider(const ParameterDescription& description, int validMin, int validMax, int displayMin,
                         int displayMax) override;
    void DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                           double displayMin, double displayMax, int precision, double defaultValue) override;
    void DefineAngle(const ParameterDescription& description, double validMin, double validMax,
                     double defaultValue) override;
    void DefineAngle3D(const ParameterDescription& description) override;
    void DefineColor(const ParameterDescription& description) override;
    void DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue) override;
    void DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue) override;
    void DefineButton(const ParameterDescription& description, const std::string& label) override;
    void DefineCheckbox(const ParameterDescription& description, const std::string& label) override;
    void DefineFilePath(const ParameterDescription& description) override;
    void DefinePopup(const ParameterDescription& description, const std::vector<std::string>& choices) override;
    void DefineCamera3D(const ParameterDescription& description) override;
    void DefineOutputDepth(const ParameterDescription& description) override;
    void DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings) override;
    void DefineImagePreview(const ParameterDescription& description) override;
    void DefineVersionInfo(const ParameterDescription& description) override;

private:
    void FillParamDef(PF_ParamDef& def, PF_ParamType type, const ParameterDescription& description);
    void DefineCustomDrawn(const ParameterDescription& description, const char* function, const char* missingInfo);

    const ParametersManagerBase& mRegistry;
    ParameterProperties& mProperties;
    int mCustomUIFlags = 0;
};

}  // namespace nq
