// Constants of the model preparation passes (the C++ side is
// Source/ModelPreparation.h).

#ifndef MIRVO_MODEL_PREPARATION_RECORDS_HLSLI
#define MIRVO_MODEL_PREPARATION_RECORDS_HLSLI

struct ComputeTriangleAreaSumConstants
{
    uint mVertexCount;
    uint mTriangleCount;
    uint mOffset;  // the scan's distance
    float mMinTriangleAreaSq;
};

struct ComputeTriangleNormalsConstants
{
    uint mVertexCount;
    uint mTriangleCount;
    float mDegenerateEpsilon;
    uint mPadding0;
    float4 mFallbackNormal;
};

#endif
