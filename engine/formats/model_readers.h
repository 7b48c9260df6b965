// The choice of model reader by file name, used by Mesh::LoadAnimMesh,
// Mesh::LoadMesh and Entity::LoadAnimSeq (all defined in model_readers.cpp).
//
// The last four characters of the name, compared exactly (case-sensitive),
// pick the reader: ".3ds" the 3DS reader, ".md2" the MD2 reader, anything
// else (names shorter than four characters too) the B3D reader.
//
// Each entry below is the reader's load function (file name, parent) -> root
// mesh or null, set to the reader of this folder from the start; a test may
// put something else in its place. An entry that is not set makes the load
// fail (null), as an unreadable file does.
#pragma once

#include <string>

class Entity;
class Mesh;

enum class ModelReader { kB3D, k3DS, kMD2, kX };

class ModelReaders {
 public:
  using LoadFn = Mesh* (*)(const std::string& file, Entity* parent);

  static LoadFn b3d;   // B3D::LoadAnimB3D
  static LoadFn tds;   // Loader3DS::Load3DS
  static LoadFn md2;   // MD2::LoadMD2
  static LoadFn x;     // LoaderX::LoadX (chosen by Mesh::LoadMesh for ".x")

  static ModelReader ReaderFor(const std::string& file);
  // Calls the chosen reader; null when it is missing or fails.
  static Mesh* Load(ModelReader reader, const std::string& file, Entity* parent);
};
