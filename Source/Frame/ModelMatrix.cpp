/*
 * Builds the scene matrices for the seed surface from the parameter pack. MakeFrameModelMatrix
 * starts from MakeModelAlignMatrix and then applies one of two local transforms, depending on
 * whether contours are present.
 */
#include "ModelMatrix.h"

#include <PluginBase/Misc/EulerRotation.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

glm::vec3 Vec3(const PackedFloat3& v) { return {v.x, v.y, v.z}; }

}  // namespace

// A point is transformed right to left. OBJ points are first scaled by 1000, then the anchor is
// subtracted, then the point is scaled, rotated and translated. For example, with anchor (10,0,0),
// scale 2 and no rotation or translation, the OBJ point (0.01,0,0) becomes (10,0,0) and then the
// origin, so the anchor is in scene units.
glm::mat4 MakeModelAlignMatrix(const CppParameters& parameters) {
    glm::mat4 a = glm::translate(glm::mat4(1.0f), Vec3(parameters.modelAlign_alignTranslation));
    a = a * nq::MakeRotationXYZ(Vec3(parameters.modelAlign_alignRotation));
    a = glm::scale(a, glm::vec3(parameters.modelAlign_alignScale));
    a = glm::translate(a, -Vec3(parameters.modelAlign_alignAnchorPoint));
    if (parameters.wiresSource_sourceType == static_cast<int32_t>(SourceType::_3DModel)) {
        a = glm::scale(a, glm::vec3(kObjUnitScale));
    }
    return a;
}

glm::mat4 MakeFrameModelMatrix(const nq::DrawContext& context, const CppParameters& parameters,
                               bool contoursPresent) {
    const glm::mat4 align = MakeModelAlignMatrix(parameters);
    if (contoursPresent) {
        const nq::OutputInfo& output = context.mOutputInfo;
        const float k = context.mMSAA ? 2.0f : 1.0f;
        // Source pixels are scaled by k over the output scale and then shifted by half the full
        // size. With a 1920 by 1080 output, scale 1 and no MSAA, pixel (960,540) lands on the
        // origin; with MSAA, pixel (480,270) does.
        glm::mat4 m = glm::translate(align, glm::vec3(-0.5f * static_cast<float>(output.mFullWidth),
                                                      -0.5f * static_cast<float>(output.mFullHeight), 0.0f));
        return glm::scale(m, glm::vec3(k / output.mScaleX, k / output.mScaleY, 1.0f));
    }
    // A half turn about x, exactly: y and z negated.
    return glm::scale(align, glm::vec3(1.0f, -1.0f, -1.0f));
}
