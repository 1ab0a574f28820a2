// Read-back kernels into I16 host pixels (see CopyTextureToBufferCommon.hlsli).
#define NQ_CHANNEL_I16 1
#include "CopyTextureToBufferCommon.hlsli"
