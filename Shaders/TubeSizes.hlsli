// What the tube pass writes for a wire of `dots` dots and `rings` radial
// segments: a ring of vertices per dot and two cap rings; 6 * R * (n - 1)
// side indices when R >= 2 and 3 * (R - 2) per cap when R > 2. A tube of
// fewer than two dots or no radial segment writes nothing, and one of a
// single radial segment writes its vertices but no index.

#ifndef MIRVO_TUBE_SIZES_HLSLI
#define MIRVO_TUBE_SIZES_HLSLI

bool TubeIsWritten(uint dots, uint rings)
{
    return dots >= 2u && rings >= 1u;
}

uint TubeVertexCount(uint dots, uint rings)
{
    return TubeIsWritten(dots, rings) ? (dots + 2u) * rings : 0u;
}

uint TubeSideIndexCount(uint dots, uint rings)
{
    return TubeIsWritten(dots, rings) && rings >= 2u ? 6u * rings * (dots - 1u) : 0u;
}

uint TubeCapIndexCount(uint dots, uint rings)
{
    return TubeIsWritten(dots, rings) && rings > 2u ? 3u * (rings - 2u) : 0u;
}

uint TubeIndexCount(uint dots, uint rings)
{
    return TubeSideIndexCount(dots, rings) + 2u * TubeCapIndexCount(dots, rings);
}

#endif
