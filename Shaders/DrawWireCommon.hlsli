// The tube vertex of the wire draws.
#ifndef MIRVO_DRAW_WIRE_COMMON_HLSLI
#define MIRVO_DRAW_WIRE_COMMON_HLSLI

// The Vertex record of the tube pass, in input-layout order.
struct WireVertex
{
    float4 position : POSITION;
    float4 color : COLOR;
    float4 normal : NORMAL;
};

#endif
