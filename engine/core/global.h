// The world: process-wide state, the GL start state and the per-frame entry
// points (UpdateWorld, RenderWorld, ClearWorld), anti-aliasing, collision
// pairs and the cube-map layout that texture loading reads.
//
// The state and the settings are defined in global.cpp; the frame entry
// points that reach into every subsystem (GraphicsInit, UpdateWorld,
// RenderWorld, ClearWorld and the collision pairs) in engine/render/world.cpp.
#pragma once

#include <string>

class Entity;
class Camera;
class Mesh;
class Shader;

class Global {
 public:
  Global() = delete;

  // Numbered statics, in binding order (engine/api/members/global.inc).
  static int width;                // graphics width; default viewport width of new cameras
  static int height;               // graphics height; viewport y is counted from it
  static int Mode;                 // recorded only
  static int depth;                // recorded only
  static int rate;                 // recorded only
  static float ambient_red;        // ambient light, 0-1
  static float ambient_green;
  static float ambient_blue;
  static Shader* ambient_shader;   // shader given to every new surface
  static int vbo_enabled;          // surfaces use buffer objects
  static int vbo_min_tris;         // fewer triangles: drawn from client arrays
  static int Shadows_enabled;      // the shadow pass runs only when exactly 1
  static float anim_speed;         // global animation speed factor
  static int fog_enabled;          // 1 while the camera being rendered has fog on
  static Entity* root_ent;         // top of the scene tree (a Pivot)
  static Camera* camera_in_use;    // the camera being rendered
  static int alpha_enable;         // GL blend-enable cache; -1 = unknown
  static int blend_mode;           // blend-mode cache
  static int fx1;                  // full-bright state cache
  static int fx2;                  // vertex-colour state cache

  // Unnumbered statics.
  static int aa_enabled;           // 1 while accumulation anti-aliasing is on
  static int aa_samples;           // jittered passes per frame
  static int aa_pass;              // index of the pass being rendered
  static float aa_jitter[16][2];   // sub-pixel offsets (x, y) of the passes
  static int cube_frame_order[6];  // strip frame taken for cube face i
  static int cube_face_target[6];  // GL cube-map target of cube face i
  static int flip_cube_map;        // 1: faces are flipped when copied out of the strip
  static Mesh* sprite_mesh;        // shared sprite mesh, made by the first camera pass

  static void GraphicsInit();
  static void AmbientLight(float red, float green, float blue);
  static void AntiAlias(int samples);
  static void Collisions(int source_type, int destination_type, int method, int response);
  static void ClearCollisions();
  // Frees the collision code's six helper pivots when they exist.
  static void FreeCollisionPivots();
  static void ClearWorld(int entities, int brushes, int textures);
  static void UpdateWorld(float speed);
  static void UpdateEntityAnim(Mesh* mesh);
  static void RenderWorld();
  static void RenderWorldAntiAlias();
  static void SortCameras();
  static bool CompareCameraOrder(Camera* a, Camera* b);
  static void CubeMapLayout(const std::string& keyword, int a, int b, int c, int d, int e, int f);

  // The GL version that GraphicsInit read (0 when GL reported none).
  static double ParseGLVersion(const char* version);
};
