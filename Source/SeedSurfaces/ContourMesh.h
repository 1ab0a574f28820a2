#pragma once

// The seed surface of Extrude Source Contours: the source layer's outlines
// made into a flat solid, a cap at depth zA, a cap at depth zB and walls
// between them, as a triangle soup (no vertex shared between triangles) with
// per-corner texture coordinates that span the source image over [0, 1].
// Positions stay in the outlines' pixel coordinates; the model matrix places
// them in the scene.
//
// A pure function; bad geometry never throws: outlines that collapse are
// skipped, a cap that cannot be triangulated is left out (walls remain).

#include "Mesh.h"
#include "SourceContours.h"

struct ContourMeshParts {
    bool capA = true;   // the cap at zA
    bool capB = true;   // the cap at zB
    bool walls = true;  // the walls between zA and zB
};

Mesh BuildContourMesh(const SourceContours& contours, float zA, float zB, const ContourMeshParts& parts);
