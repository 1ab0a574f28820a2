// Constants of the model preparation passes, byte for byte as the shaders
// read them: one definition, compiled by C++ and by the shaders
// (PluginBase/RenderUtils/GpuRecord.h).

#ifndef MIRVO_MODEL_PREPARATION_RECORDS_H
#define MIRVO_MODEL_PREPARATION_RECORDS_H

#include "PluginBase/RenderUtils/GpuRecord.h"

// Constants of the area passes.
struct ComputeTriangleAreaSumConstants {
    NQ_GPU_RECORD_TYPES
    uint mVertexCount NQ_GPU_DEFAULT(0);
    uint mTriangleCount NQ_GPU_DEFAULT(0);
    uint mOffset NQ_GPU_DEFAULT(0);  // the scan's distance
    float mMinTriangleAreaSq NQ_GPU_DEFAULT(0.0f);
};

struct ComputeTriangleNormalsConstants {
    NQ_GPU_RECORD_TYPES
    uint mVertexCount NQ_GPU_DEFAULT(0);
    uint mTriangleCount NQ_GPU_DEFAULT(0);
    float mDegenerateEpsilon NQ_GPU_DEFAULT(0.0f);
    uint mPadding0 NQ_GPU_DEFAULT(0);
    float4 mFallbackNormal NQ_GPU_DEFAULT(0.0f);
};

#ifdef __cplusplus
static_assert(sizeof(ComputeTriangleAreaSumConstants) == 16);
static_assert(sizeof(ComputeTriangleNormalsConstants) == 32);
#endif

#endif
