#pragma once

// The effect's embedded shaders. Every GPU program of the effect and each of
// its variants is listed once, in Shaders/CMakeLists.txt; the build compiles
// them and generates RegisterMirvoShaderTable from that list.

namespace nq::render {
class Render;
}

// Registers the effect's shader table in the render under construction.
void RegisterMirvoShaderTable(nq::render::Render& render);
