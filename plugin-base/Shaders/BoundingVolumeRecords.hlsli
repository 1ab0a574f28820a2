// The bounding-volume records (PluginBase/RenderUtils/BoundingVolumeRecords.h,
// shared with C++) and the numbers only the kernels use.

#ifndef NQ_BOUNDING_VOLUME_RECORDS_HLSLI
#define NQ_BOUNDING_VOLUME_RECORDS_HLSLI

#include "PluginBase/RenderUtils/BoundingVolumeRecords.h"

// Subtree roots a group of the band pass finishes at once, one per thread
// (the pass's group size).
#define kLBVHRangeRootsPerGroup 256

// The most groups one dimension of a dispatch may have; a band with more
// subtree roots than its groups' threads has each thread take every
// (kLBVHMaxBandGroups x kLBVHRangeRootsPerGroup)-th root.
static const uint kLBVHMaxBandGroups = 65535u;

// The largest finite float: the empty box runs from +kFloatMax to -kFloatMax.
static const float kFloatMax = 3.402823466e+38f;

#endif
