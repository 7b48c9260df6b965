// The loader keyword commands: the axis matrix of the MD2 reader and the
// cube-map strip layout that cube-map loading reads.
//
// The switches of the model readers live here too: the MeshLoader keywords
// set them, the readers read them.
#pragma once

#include <string>

#include "wrapper/binding/object.h"

namespace quarvel {

class TMatrix;

// Trace switches of the model readers (MeshLoader "debug" / "nodebug").
inline int log_3ds = 0;
inline int log_b3d = 0;
inline int log_md2 = 0;
inline int log_spare = 0;
// 1: only the wrapper's model readers answer; 0: all loaders; 2: only the engine's.
inline int mesh_loader_mode = 1;
inline int mesh_loader_flags = -1;
// Texture flags the wrapper's 3DS readers load their maps with.
inline int loader_texture_flags = 9;
inline int loader_3ds_trans = 0;
inline int loader_use_3ds2 = 0;
// The MD2 vertex-normal table of the wrapper's MD2 reader: x, y and z of
// normal numbers 0 to 161, filled by the wrapper module's start-up.
constexpr int kMD2Normals = 162;
inline float md2_normals[3 * kMD2Normals] = {};
// The axis matrix of the MD2 reader (Null until InitGlobals).
Ref<TMatrix>& loader_matrix();

// format (any case, with or without a leading "."): "md2" makes the 3x3 part
// of loader_matrix the rows (a0, a1, a2), (a3, a4, a5), (a6, a7, a8), with
// no translation. The 3DS and B3D readers take no axis matrix: those formats,
// like any other, change nothing. Returns 0. StartEngineGraphics sets the
// rows (1, 0, 0), (0, 0, 1), (0, -1, 0): the file's z-up axes made y-up,
// the model facing +x; set another matrix after the start (mesh_loader.h
// gives the one that makes a model face +z).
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
