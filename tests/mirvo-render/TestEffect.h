#pragma once

// The effect that the mirvo-render tests load as a plug-in library: a
// parameter set shaped like the wire effect's where mirvo-render reaches it
// (a "Source Type" popup with the same items, the model file at host index
// 12), drawing a pattern that the tests compute on their own:
//
// output pixel (x, y), straight colour: alpha 0.5 where (x + y) % 3 == 0,
// else 1; red (x % 16) / 15; green the Level value times (y % 8) / 7; blue
// the Source Type item / 3.
//
// Its failures are the tool's to report: the "3D Model" item fails with a
// message naming the model file the effect sees, and "Report Camera" fails
// with the composition camera it was given; "Report Values" fails with the
// camera's depth of field, the values of its points and of both "Scale"s.

namespace testeffect {

// Host indexes (equal to the description's positions).
inline constexpr int kSourceType = 1;
inline constexpr int kLevel = 2;
inline constexpr int kCount = 3;
inline constexpr int kReportCamera = 4;
inline constexpr int kTint = 5;
inline constexpr int kTurn = 6;
inline constexpr int kDetails = 7;
inline constexpr int kOffset = 8;
inline constexpr int kScale = 9;
inline constexpr int kDetailsEnd = 10;
inline constexpr int kDepth = 11;
inline constexpr int kModelFile = 12;
inline constexpr int kLoadModel = 13;
inline constexpr int kResetModel = 14;
inline constexpr int kCentre = 15;  // a 2-D point
inline constexpr int kAnchor = 16;  // a 3-D point
inline constexpr int kReportValues = 17;
// A second "Scale", in a group of its own: the name alone picks neither.
inline constexpr int kExtras = 18;
inline constexpr int kExtraScale = 19;
inline constexpr int kExtrasEnd = 20;

// Unique ids: host index + 100.
inline constexpr int IdOf(int index) { return index + 100; }

}  // namespace testeffect
