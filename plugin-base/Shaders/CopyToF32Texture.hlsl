// Upload kernels of 32-bit float host pixels (see CopyToTextureCommon.hlsli).
#define NQ_CHANNEL_F32 1
#define NQ_OUT_FORMAT [[spv::format_rgba32f]]
#include "CopyToTextureCommon.hlsli"
