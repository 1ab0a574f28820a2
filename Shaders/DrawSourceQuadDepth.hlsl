// The source layer as grey levels of its distance from the camera, with the
// layer's alpha.
#define NQ_DEPTH 1
#include "DrawSourceQuad.hlsl"
