// Read-back kernels into U16 host pixels (see CopyTextureToBufferCommon.hlsli).
#define NQ_CHANNEL_U16 1
#include "CopyTextureToBufferCommon.hlsli"
