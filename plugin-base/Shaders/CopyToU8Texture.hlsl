// Upload kernels of 8-bit host pixels (see CopyToTextureCommon.hlsli).
#define NQ_CHANNEL_U8 1
#define NQ_OUT_FORMAT [[spv::format_rgba16f]]
#include "CopyToTextureCommon.hlsli"
