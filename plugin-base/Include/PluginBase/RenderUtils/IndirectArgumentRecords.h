// The argument records of indirect dispatches and draws, as kernels write
// them and the command lists read them; one definition for C++ and the
// shaders.

#ifndef NQ_INDIRECT_ARGUMENT_RECORDS_H
#define NQ_INDIRECT_ARGUMENT_RECORDS_H

#include "GpuRecord.h"

// The group counts of one indirect dispatch, padded to 16 bytes.
struct DispatchIndirectArguments {
    NQ_GPU_RECORD_TYPES
    uint mThreadGroupCountX NQ_GPU_DEFAULT(0);
    uint mThreadGroupCountY NQ_GPU_DEFAULT(0);
    uint mThreadGroupCountZ NQ_GPU_DEFAULT(0);
    uint mPadding0 NQ_GPU_DEFAULT(0);
};

// One indexed draw, padded to 32 bytes.
struct DrawIndexedInstancedIndirectArguments {
    NQ_GPU_RECORD_TYPES
    uint mIndexCountPerInstance NQ_GPU_DEFAULT(0);
    uint mInstanceCount NQ_GPU_DEFAULT(0);
    uint mStartIndexLocation NQ_GPU_DEFAULT(0);
    int mBaseVertexLocation NQ_GPU_DEFAULT(0);
    uint mStartInstanceLocation NQ_GPU_DEFAULT(0);
    uint mPadding0 NQ_GPU_DEFAULT(0);
    uint mPadding1 NQ_GPU_DEFAULT(0);
    uint mPadding2 NQ_GPU_DEFAULT(0);
};

#ifdef __cplusplus
static_assert(sizeof(DispatchIndirectArguments) == 16);
static_assert(sizeof(DrawIndexedInstancedIndirectArguments) == 32);
#endif

#endif
