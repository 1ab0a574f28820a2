#pragma once

// Wavefront OBJ text to the effect's triangle mesh. Pure and thread-safe: it
// reads only its arguments.

#include "Mesh.h"

#include <string>
#include <string_view>

// Parses OBJ text (already read into memory) into a mesh. Polygons are split
// into triangles by the reader; each distinct corner (vertex, texture
// coordinate, normal index) becomes one mesh vertex. Texture coordinates are
// (u, 1 - v, 1, 0) for corners that have one and zero for corners without.
// Normals and vertex colours are not kept. Text without faces gives an empty
// mesh.
//
// Throws nq::Exception (code 512) on malformed text: a line the reader cannot
// parse, a coordinate that is not a finite number, a face with fewer than
// three corners, a vertex or texture-coordinate index outside the file's
// (read as the reader reads it: after blanks, with a sign, up to the first
// character that is no digit). `name` (the file's path, say) is added to
// every message so the user knows which model failed; messages name the
// line where one is known.
Mesh LoadObj(const std::string& text, std::string_view name = {});
