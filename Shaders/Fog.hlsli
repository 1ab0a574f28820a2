// Fog of the coloured wire draws.
#ifndef MIRVO_FOG_HLSLI
#define MIRVO_FOG_HLSLI

#include "PackedParameters.hlsli"

// Fog over the view-space depth z, coloured from the fog gradient's row of
// the gradients texture. Equal start and end make a hard edge at the start
// instead of a division by zero.
// The AllParameters members renderSettings_fog_enabled, _start, _end and
// _colorWeight are passed in.
float4 ApplyFog(float4 c, float z, uint enabled, float start, float end, float colorWeight,
                Texture2D<float4> gradients, SamplerState gradientsSampler)
{
    if (enabled == 0)
    {
        return c;
    }
    float range = end - start;
    float t = range != 0.0f ? saturate((z - start) / range) : (z >= start ? 1.0f : 0.0f);
    if (t > 0.0f)
    {
        float width;
        float height;
        gradients.GetDimensions(width, height);
        float row = ((float)kGradientRow_renderSettings_fog_colorGradient + 0.5f) / height;
        float4 fog = gradients.SampleLevel(gradientsSampler, float2(t, row), 0);
        float w = saturate(colorWeight * t);
        c.rgb = c.rgb + w * (fog.rgb - c.rgb);
    }
    return c;
}

#endif
