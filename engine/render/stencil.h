// Stencil masks: meshes drawn into the stencil buffer only, each adding or
// removing coverage by its mode, after which the stencil test lets later
// draws reach only the pixels the mask allows. The masked area can be
// cleared once with a full-screen quad (colour and far depth).
//
// The meshes given to a stencil leave their parent's child list (their
// parent pointer stays), so the render walk no longer draws them; they stay
// owned by the entity system. A freed mesh leaves every stencil, and a
// stencil mesh whose parent is freed forgets that parent.
#pragma once

#include <list>

class Entity;
class Mesh;

class Stencil {
 public:
  std::list<Mesh*> meshes;   // the mask meshes, in the order added
  std::list<int> modes;      // one mode per mesh: 1, -1, 2, -2 (see UseStencil)
  float cls_r = 0.0f;        // clear colour, 0-1
  float cls_g = 0.0f;
  float cls_b = 0.0f;
  unsigned char cls_color = 1;    // the quad writes colour
  unsigned char cls_zbuffer = 1;  // the quad writes far depth
  float alpha = 1.0f;        // alpha of the clear colour; below 1 the quad blends
  int ref = 1;               // added to the stencil clear value to form the reference
  int compare = 1;           // 0 not equal, 1 equal, 2 less or equal, 3 greater or equal

  // The stencil clear value, (stencil bits - 1) XOR 2; set by CreateStencil
  // when a GL context is current.
  static int stencil_clear;

  static Stencil* CreateStencil();
  void StencilMesh(Mesh* mesh, int mode);
  void StencilClsColor(float red, float green, float blue);
  void StencilClsMode(int color_flag, int depth_flag);
  void StencilAlpha(float alpha_value);
  void StencilMode(int ref_offset, int comparison);
  // Builds the mask and leaves the stencil test set for what is drawn next.
  void UseStencil();

  // Empties both lists and frees the stencil (the meshes stay).
  void FreeStencil();

  // Called when an entity is freed: it leaves every stencil's lists, and a
  // stencil mesh whose parent it was forgets the parent.
  static void ForgetEntity(Entity* entity);

  Stencil(const Stencil&) = delete;
  Stencil& operator=(const Stencil&) = delete;

 private:
  Stencil();
  ~Stencil();
};

// Switches the stencil test off: what is drawn next is not masked.
void StopStencil();
