// The loader keyword commands: the axis matrix of the MD2 reader and the
// cube-map strip layout that cube-map loading reads.
#pragma once

#include <string>

namespace quarvel {

// format (any case, with or without a leading "."): "md2" makes the 3x3 part
// of loader_matrix the rows (a0, a1, a2), (a3, a4, a5), (a6, a7, a8), with
// no translation. The 3DS and B3D readers take no axis matrix: those formats,
// like any other, change nothing. Returns 0.
int SetLoaderMatrix(const std::string& format, float a0, float a1, float a2, float a3, float a4,
                    float a5, float a6, float a7, float a8);

// keyword (any case):
//   "qd", "trw", "tarnwick", "assimp", "assimpstream", "trwassimp", "assimptrw",
//   "stream", "streams"
//                      texture_loader_mode := 1 (the wrapper's pipeline),
//                      loader_texture_flags := i1
//   "vorn", "vornx", "lib", "library"
//                      texture_loader_mode := 2 (the engine's loader)
//   "noflipcubemap" / "flipcubemap"  cube_flip := 0 / 1
//   "frame", "frames"  cube_frames[0..5] := i1 .. i6 (the strip cell of each face slot)
//   "face", "faces"    cube_faces[i1] := the -X target, [i2] +Z, [i3] +X, [i4] -Z,
//                      [i5] +Y, [i6] -Y; an index outside 0-11 names no slot and is
//                      refused (one debug-log line), the others are set
// The engine's own layout follows (for its loader), with the keyword as given.
// Returns 0.
int TextureLoader(const std::string& keyword, int i1, int i2, int i3, int i4, int i5, int i6);

}  // namespace quarvel
