// Stencil shadow volumes (depth-fail). A ShadowObject keeps an edge-linked
// copy of one caster mesh's triangles and, for every camera pass and every
// shadow-casting light, extrudes the caster's silhouette away from the light
// into a volume mesh, counts the volume's faces that fail the depth test in
// the stencil buffer and darkens every pixel whose count is not neutral with
// one full-screen quad in the shadow colour.
//
// Ownership: the shadow owns its triangle records and its volume mesh (an
// entity kept out of the scene tree). When the caster is freed the shadow
// leaves the shadow list and forgets it; when the volume mesh is freed (as
// clearing the world does) the shadow forgets that too. The object itself
// lives until FreeShadow.
//
// Members are declared in binding order (engine/api/members/shadow_object.inc numbers them).
#pragma once

#include <vector>

#include "engine/core/tracked_list.h"

class Camera;
class Entity;
class Mesh;
class Surface;

// One caster triangle with its corners and the triangles across its edges.
struct ShadowTriangle {
  int tri = 0;                       // the triangle's number within its surface
  float local_pos[3][3] = {};        // corners 0-2 as the surface's accessors give them
  float world_pos[3][3] = {};        // the same in world space, per update
  int side = 0;                      // 1 when the triangle faces the light, per update
  int nb[3] = {-1, -1, -1};          // record across edge 0 (0-1), 1 (1-2), 2 (2-0); -1 none
  ShadowTriangle* nb_link[3] = {};   // the same as pointers
};

class ShadowObject {
 public:
  static TrackedList<ShadowObject*> shadow_list;  // every shadow, in creation order
  Mesh* Parent = nullptr;                       // the caster
  int cnt_tris = -1;                            // index of the last record; -1 none
  std::vector<ShadowTriangle*> shadow_tris;     // -  one record per caster triangle (owned)
  Mesh* ShadowMesh = nullptr;                   // holds the volume; out of the scene tree
  Surface* ShadowVolume = nullptr;              // the volume's first surface; a volume too big
                                                //    for 16-bit corners goes on in the next ones
  unsigned char Render = 0;                     // built for the current light and drawn
  unsigned char Static = 0;                     // build once, then keep
  unsigned char VCreated = 0;                   // a volume has been built
  static float VolumeLength;                    // extrusion factor (1000)
  static unsigned char top_caps;                // add the near cap (1)
  static int parallel;                          // 0: far cap; else no far cap, light x (parallel + 1)
  static float light_x;                         // the current light's position
  static float light_y;
  static float light_z;
  static int midStencilVal;                     // stencil clear and reference value
  static float ShadowRed;                       // shadow colour, 0-1
  static float ShadowGreen;
  static float ShadowBlue;
  static float ShadowAlpha;

  static ShadowObject* CreateShadow(Mesh* caster, int static_flag);
  void Init();
  void InitShadow();
  void UpdateAnim();
  void UpdateCaster();
  static void Update(Camera* camera);
  static void ShadowRenderWorldZFail();
  static void RenderVolume();
  static void ShadowInit();
  static void ShadowColor(int red, int green, int blue, int alpha);
  // Releases the shadow: its list entries, its volume mesh, its records and
  // the object itself.
  void FreeShadow();
  // Takes every shadow cast by the mesh out of the shadow list (the shadows
  // themselves stay as they are).
  static void RemoveShadowfromMesh(Mesh* mesh);

  // Called when a mesh is freed: a shadow cast by it leaves the list and
  // forgets its caster; a shadow whose volume mesh it is forgets the volume.
  static void ForgetMesh(Mesh* mesh);

  // Links the edges of the records: across each edge the triangle that
  // joins the same two positions in the opposite direction, each slot taking
  // the first neighbour it gets when the records are paired in order
  // (i < j, i then j; j's edges in order, each against i's first free
  // matching edge). Found through a map from directed edges to records.
  static void LinkEdges(std::vector<ShadowTriangle*>& tris);

 private:
  ShadowObject() = default;
  ~ShadowObject();
  ShadowObject(const ShadowObject&) = delete;
  ShadowObject& operator=(const ShadowObject&) = delete;

  void FreeRecords();
  // 1 while the first shadows were made with no GL context: the stencil
  // value is set at the next shadow pass.
  static int stencil_init_pending;
};
