// Read-back kernels into F32 host pixels (see CopyTextureToBufferCommon.hlsli).
#define NQ_CHANNEL_F32 1
#include "CopyTextureToBufferCommon.hlsli"
