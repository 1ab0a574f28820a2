// Upload kernels of 16-bit host pixels; NQ_TYPE is F16, U16 or I16 (see
// CopyToTextureCommon.hlsli).
#define NQ_CHANNEL_16 1
#define NQ_OUT_FORMAT [[spv::format_rgba16f]]
#define F16 NQ_TYPE_F16
#define U16 NQ_TYPE_U16
#define I16 NQ_TYPE_I16
#include "CopyToTextureCommon.hlsli"
