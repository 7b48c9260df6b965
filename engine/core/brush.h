// Brush: a surface material. Colour with alpha, shininess, blend mode,
// effect bits and up to eight texture layers with the GL name of the frame
// drawn for each. A brush only stores settings; the mesh renderer turns them
// into GL state.
//
// Brushes live in three places: free-standing brushes (CreateBrush, LoadBrush,
// Copy) kept in Brush::brush_list; the brush every Entity holds inline; and
// the brush every Surface holds by pointer.
//
// Ownership of a listed brush that a surface also holds (the copy that
// Mesh::CreateSurface and Mesh::AddMesh give a surface): the surface keeps it
// alive, and it goes with the surface. A surface takes its hold with AddUse()
// and lets go with Brush::DropUse() (never with delete), which destroys the
// brush and so takes it out of the list. FreeBrush takes the brush out of
// the list and destroys it only when no surface holds it. So neither side is
// ever left pointing at a destroyed brush, and freeing a mesh leaves none of
// its surfaces' brushes in the list.
#pragma once

#include <cstddef>
#include <list>
#include <string>

#include "engine/core/tracked_list.h"

class Texture;

class Brush {
 public:
  // Members in binding order, numbered in engine/api/members/brush.inc.
  int no_texs = 0;                  // one more than the highest slot ever filled
  std::string name;                 // free text
  float red = 1.0f;                 // colour, 0-1
  float green = 1.0f;
  float blue = 1.0f;
  float alpha = 1.0f;               // opacity, 0-1
  float shine = 0.0f;               // shininess, 0-1
  int blend = 0;                    // blend mode: 0/1 alpha, 2 multiply, 3 add, 6 custom factors
  int fx = 0;                       // effect bits: 1 full-bright, 2 vertex colours, 4 flat,
                                    //    8 no fog, 16 no back-face culling, 32 forced alpha pass
  int cache_frame[8] = {};          // per slot: GL texture name bound when the layer is drawn
                                    //    (0 with a texture in the slot: its GL name was not made
                                    //    yet; draw with tex[i]->EnsureGLName() instead)
  Texture* tex[8] = {};             // per slot: the texture (not owned)
  static TrackedList<Brush*> brush_list;  // every free-standing brush
  // Until the custom-factor operation sets them, blend 6 blends like alpha
  // (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
  int glblend_src = 0x0302;         // GL source factor for blend 6
  int glblend_dst = 0x0303;         // GL destination factor for blend 6

  // Not exposed: ownership bookkeeping (see the top of this file).
  int surface_uses = 0;             // holds taken by surfaces
  int listed = 0;                   // 1 while the brush stands in brush_list
  std::size_t live_place = 0;       // place in the registry of live brushes (brush.cpp)

  static constexpr int kMaxTextures = 8;

  Brush();
  // Copying an object copies members 1-11 and the custom factors; the new
  // object is unlisted and held by nobody.
  Brush(const Brush& other);
  // Assignment takes members 1-11 and the custom factors; the target keeps
  // its own list and ownership state.
  Brush& operator=(const Brush& other);
  ~Brush();

  static Brush* CreateBrush(float red, float green, float blue);
  // LoadBrush, BrushTexture and CompareBrushes read textures: they are in
  // engine/material/brush_texture.cpp.
  static Brush* LoadBrush(std::string file, int flags, float u_scale, float v_scale);
  Brush* Copy();
  void FreeBrush();
  void BrushColor(float red, float green, float blue);
  void BrushAlpha(float alpha);
  void BrushShininess(float shine);
  void BrushBlend(int blend);
  void BrushFX(int fx);
  void BrushTexture(Texture* texture, int frame, int index);
  Texture* GetBrushTexture(int index);
  static int CompareBrushes(Brush* a, Brush* b);

  // Takes members 1-11 and the custom factors from another brush (painting an
  // entity or a surface). The textures are shared, not copied.
  void PaintFrom(const Brush& other);
  // Takes members 1-11 only (the custom factors stay), as a surface does
  // when it is painted or copied.
  void CopyValuesFrom(const Brush& other);

  // A surface takes (AddUse) and releases (DropUse) its hold on its brush.
  // DropUse destroys the brush when no surface holds it any more, listed or
  // not.
  void AddUse();
  static void DropUse(Brush* brush);

  // Called when a texture is destroyed: every live brush forgets it (its
  // slots become empty), so no brush keeps a pointer to a freed texture.
  static void ForgetTexture(Texture* texture);

  // A new brush with the default values, entered in brush_list.
  static Brush* NewListed();

  // Number of live Brush objects (listed, inline and surface brushes alike).
  static int LiveCount();
};
