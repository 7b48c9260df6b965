// The draw-state caches that every renderer shares: whether blending is on,
// the blend mode whose function is in force, full-bright (every GL light
// off) and vertex colours (colour array and colour material on). The values
// live in Global (alpha_enable, blend_mode, fx1, fx2; -1 while unknown) and
// are changed through these setters only: each compares the wanted state
// with the cache, calls GL on a change alone and stores the new value, so
// that a run of surfaces with the same material sends GL nothing.
#pragma once

class Brush;

namespace draw_state {

// Blending on or off (Global::alpha_enable).
void SetAlphaEnable(bool on);

// The blend function of blend mode `mode` (Global::blend_mode): 0 and 1
// source alpha over one minus source alpha, 2 multiply, 3 add, 6 the custom
// factors of `custom` (none given: the function in force stays, as for any
// other mode).
void SetBlend(int mode, const Brush* custom = nullptr);

// Full-bright on switches every GL light off; off switches each light of
// the pass on or off by its hide flag (Global::fx1).
void SetFullBright(bool on);

// Vertex colours: the colour array and colour material on or off
// (Global::fx2).
void SetVertexColors(bool on);

// The material of lit drawing, front and back: ambient and diffuse `color`,
// specular `shine` in every channel, shininess 100. Sent only when it differs
// from the material last sent: a material call costs the driver far more than
// a comparison, even when it changes nothing. While vertex colours are on,
// colour material moves the material behind the cache, so it is always sent
// then and known again only after the next send with vertex colours off.
void SetMaterial(const float color[4], float shine);
// The material was changed outside SetMaterial (or may have been).
void MaterialChanged();

// Records that the light update has just switched every GL light by its
// light's hide flag, which is what full-bright off means.
void LightsUpdated();

// Every cache unknown, so that the next draw sets each state afresh (a new
// context, or state changed behind the caches).
void Forget();

// Full-bright (SetFullBright) with the ambient light that goes with it:
// white under full-bright, the world's ambient colour otherwise.
void SetFullBrightAmbient(bool full_bright);

// The depth state of an entity's draw by its render order, the alpha test
// off: an entity with an order draws over everything without writing depth;
// one without is depth-tested and, when `writes`, writes depth (otherwise the
// writes stay as they are).
void BeginOrderedDepth(int order, bool writes);

// States that no cache follows, set for the flat layer's commands:
// multisampling, and front faces drawn as lines (wireframe) or filled.
void SetMultisample(bool on);
void SetWireframe(bool on);

// The states that the draws of the render list change while a camera pass
// draws it: alpha test, depth test, shade model, face culling and the light
// model's ambient colour. Between BeginMeshRun and EndMeshRun their setters
// remember what they sent and call GL only on a change; outside a run (and
// after ForgetMeshRun) they always call GL. Whatever else runs inside a run
// and may touch these states behind the setters (an application's shader
// functions, a draw of its own) is followed by ForgetMeshRun.
void BeginMeshRun();
void EndMeshRun();
void ForgetMeshRun();
void SetAlphaTest(bool on);
void SetDepthTest(bool on);
void SetShadeModel(unsigned int mode);
void SetCullFace(bool on);
void SetLightModelAmbient(const float color[4]);

}  // namespace draw_state
