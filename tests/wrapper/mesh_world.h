// A fresh wrapper world for the mesh, sprite and bone wrapper tests: the
// scene world of scene_world.h with empty surface, brush and key-table maps.
#pragma once

#include <string>
#include <vector>

#include "tests/wrapper/scene_world.h"
#include "toolkit/runtime.h"
#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/sprite.h"
#include "wrapper/scene/surface.h"

namespace meshes {

using namespace quarvel;

inline void ResetWorld() {
  for (FamilyMap* m : {&TSurface::Family(), &TBrush::Family(), &TAnimationKeys::Family()}) m->Clear();
  TBrush::brush_list().Clear();
  TBrush::brush_list().cursor = 0;
  scene::ResetWorld();
}

// A surface of the mesh wrapper holding the given vertices (x, y, z each).
inline Ref<TSurface> SurfaceWith(const Ref<TMesh>& mesh, const std::vector<float>& xyz,
                                 const Ref<TBrush>& brush = nullptr) {
  Ref<TSurface> s = mesh->CreateSurface(brush);
  for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) s->AddVertex(xyz[i], xyz[i + 1], xyz[i + 2]);
  return s;
}

// Collects the debug log while it lives.
class LogCapture {
 public:
  LogCapture() {
    toolkit::SetDebugLogSink([this](const std::string& line) { lines_.push_back(line); });
  }
  ~LogCapture() { toolkit::SetDebugLogSink(nullptr); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace meshes
