// Read-back kernels into F16 host pixels (see CopyTextureToBufferCommon.hlsli).
#define NQ_CHANNEL_F16 1
#include "CopyTextureToBufferCommon.hlsli"
