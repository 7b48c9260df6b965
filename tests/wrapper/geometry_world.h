// Shared pieces of the surface, brush and key-table wrapper tests: a fresh
// engine world with empty surface, brush, key-table and texture maps, a
// stand-in texture wrapper entered in tex_map, and a sink that collects the
// debug log.
#pragma once

#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "toolkit/runtime.h"
#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/surface.h"
#include "wrapper/scene/texture_slots.h"

namespace geometry {

using namespace quarvel;

// A texture wrapper as brush slots see one: a wrapper in tex_map. Its dump
// is one line, so nested dumps can be told apart.
class FakeTexture : public Wrapper, public FamilyOps<FakeTexture, Texture> {
 public:
  using Engine = Texture;
  static FamilyMap& Family() { return TextureFamily(); }
  void InitFields() override { exists = 1; }
  void DebugFields(int, int) override { toolkit::DebugLog("  texture dump"); }
};

inline void ResetWorld() {
  for (FamilyMap* m : {&TSurface::Family(), &TBrush::Family(), &TAnimationKeys::Family(),
                       &TextureFamily()})
    m->Clear();
  TBrush::brush_list().Clear();
  TBrush::brush_list().cursor = 0;
  qvClearWorld(1, 1, 1);
}

// Collects the debug log while it lives.
class LogCapture {
 public:
  LogCapture() {
    toolkit::SetDebugLogSink([this](const std::string& line) { lines_.push_back(line); });
  }
  ~LogCapture() { toolkit::SetDebugLogSink(nullptr); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace geometry
