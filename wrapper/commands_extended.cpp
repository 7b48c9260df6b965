// The extended commands of animation, shaders and render effects.
#include <string>

#include "wrapper/command_dispatch.h"
#include "wrapper/commands.h"

namespace quarvel {

using dispatch::Ask;
using dispatch::Do;

// ---- Animation -------------------------------------------------------------------

int AddAnimSeq(const Ref<TEntity>& entity, int length) {
  // Forwards the length to the entity's AddAnimSeq through Ask, and answers what Ask answers.
  return Ask(entity, &TEntity::AddAnimSeq, length);
}

// Unlike the other animation commands this goes through Do rather than Ask, so the answer is
// whatever Do reports; the int rate is widened to the float the entity method takes.
int AlignToVector(const Ref<TEntity>& entity, float x, float y, float z, int axis, int rate) {
  // Only whole-number rates reach the entity.
  return Do(entity, &TEntity::AlignToVector, x, y, z, axis, static_cast<float>(rate));
}

int LoadAnimSeq(const Ref<TEntity>& entity, const std::string& file) {
  // The file name is handed on by reference; this layer does not check it.
  return Ask(entity, &TEntity::LoadAnimSeq, file);
}

int SetAnimKey(const Ref<TEntity>& entity, float frame, int position_key, int rotation_key,
               int scale_key) {
  // The frame is a float and the three key flags are ints, passed in the entity method's order.
  return Ask(entity, &TEntity::SetAnimKey, frame, position_key, rotation_key, scale_key);
}

// ---- Materials --------------------------------------------------------------------

Ref<TMaterial> LoadMaterial(const std::string& file, int flags, int frame_width,
                            int frame_height, int first_frame, int frame_count) {
  // The loader is TMaterial's own static, with the frame layout passed through unchanged.
  return TMaterial::LoadMaterial(file, flags, frame_width, frame_height, first_frame,
                                 frame_count);
}

// ---- Shadows ----------------------------------------------------------------------

int ShadowColor(int red, int green, int blue, int alpha) {
  qvShadowColor(red, green, blue, alpha);
  // Answers 0 whatever the engine does with the four channels.
  return 0;
}

}  // namespace quarvel
