// Read-back kernels into U8 host pixels (see CopyTextureToBufferCommon.hlsli).
#define NQ_CHANNEL_U8 1
#include "CopyTextureToBufferCommon.hlsli"
