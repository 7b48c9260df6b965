/*
 * Carries out two loader keyword commands. SetLoaderMatrix writes the MD2 reader's axis matrix,
 * kept in loader_matrix. TextureLoader sets the texture loader mode, the cube-map flip, and the
 * cube-map frame and face tables; the frame and face layouts also go to the engine's own loader.
 */
#include "wrapper/readers/loader_options.h"

#include "engine/api/quarvel.h"
#include "toolkit/runtime.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/material/texture_loading.h"
#include "wrapper/maths/matrix.h"

namespace quarvel {

Ref<TMatrix>& loader_matrix() {
  // The pointer is never deleted, so no destructor runs on it at exit.
  static auto* m = new Ref<TMatrix>();  // lives for the whole run
  return *m;
}

int SetLoaderMatrix(const std::string& format, float a0, float a1, float a2, float a3, float a4,
                    float a5, float a6, float a7, float a8) {
  const std::string f = toolkit::Lower(format);
  if (f == "md2" || f == ".md2") {
    // Does nothing while the matrix is still Null.
    if (const Ref<TMatrix>& m = loader_matrix()) m->SetIdentity(a0, a1, a2, a3, a4, a5, a6, a7, a8);
  }
  return 0;
}

int TextureLoader(const std::string& keyword, int i1, int i2, int i3, int i4, int i5, int i6) {
  const std::string k = toolkit::Lower(keyword);
  const int values[6] = {i1, i2, i3, i4, i5, i6};
  if (k == "qd" || k == "trw" || k == "tarnwick" || k == "assimp" || k == "assimpstream" ||
      k == "trwassimp" || k == "assimptrw" || k == "stream" || k == "streams") {
    texture_loader_mode = 1;
    // Only this keyword group sets loader_texture_flags; the mode-2 keywords leave it as it was.
    loader_texture_flags = i1;
  } else if (k == "vorn" || k == "vornx" || k == "lib" || k == "library") {
    texture_loader_mode = 2;
  } else if (k == "noflipcubemap") {
    cube_flip = 0;
  } else if (k == "flipcubemap") {
    cube_flip = 1;
  } else if (k == "frame" || k == "frames") {
    qvTextureLoader(keyword.c_str(), i1, i2, i3, i4, i5, i6);
    for (int i = 0; i < 6; ++i) cube_frames[i] = values[i];
  } else if (k == "face" || k == "faces") {
    qvTextureLoader(keyword.c_str(), i1, i2, i3, i4, i5, i6);
    // kTargets[i] belongs to argument i+1, and values[i] is the slot it fills. For example,
    // "faces" with i1 = 5 writes the -X target into cube_faces[5].
    static constexpr std::int32_t kTargets[6] = {
        gl_seam::kCubeMapNegativeX, gl_seam::kCubeMapPositiveZ,
        gl_seam::kCubeMapPositiveX, gl_seam::kCubeMapNegativeZ,
        gl_seam::kCubeMapPositiveY, gl_seam::kCubeMapNegativeY};
    bool refused = false;
    for (int i = 0; i < 6; ++i) {
      // A bad index skips only that face. When two arguments name the same slot, the later
      // argument's target wins.
      if (values[i] < 0 || values[i] >= kCubeSlots) {
        refused = true;
        continue;
      }
      cube_faces[values[i]] = kTargets[i];
    }
    if (refused) toolkit::DebugLog(" TextureLoader faces: index outside 0-11 refused");
  }
  return 0;
}

}  // namespace quarvel
