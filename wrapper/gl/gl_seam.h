// The wrapper's one door to OpenGL: the saved 2D state on the GL attribute
// and matrix stacks, what the wrapper adds to the engine's GL start state,
// the switch between the 3D state and the 2D drawing state, the saved light
// parameters, the camera fog, the texture uploads and read-backs of the
// texture pipeline and the DDS module, render to texture through framebuffer
// objects, the framebuffer status and the GLEW start. No other wrapper file
// includes a GL header (the layer check holds that); the engine sets its own
// start state itself.
//
// All of them need a current GL context.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel::gl_seam {

// ---- Start-up -----------------------------------------------------------------------
// Initialises GLEW for the current context and clears the error GLEW may
// leave behind; false with the GLEW error text in `error` when it fails.
bool StartGLEW(std::string& error);
// True when a GL context is current on this thread.
bool ContextCurrent();

// ---- The saved 2D state ---------------------------------------------------------------
// Pushes all attribute bits, all client bits and one level of the
// model-view, projection, texture and (where GL has one) colour matrix
// stacks, in that order; the matrix mode is model-view afterwards.
void PushStateStacks();
// The reverse of PushStateStacks in the order the 2D overlay pops: client
// attributes, attributes, then the model-view, projection, texture and
// colour matrix stacks; the matrix mode is model-view afterwards.
void PopStateStacks();
// Whether the current context has a colour matrix stack (GL_ARB_imaging).
// Without it GL_COLOR is no matrix mode, and a push meant for the colour
// stack would land on the texture stack.
bool HasColorMatrix();

// ---- The 3D state -----------------------------------------------------------------------
// What the wrapper's start state adds to the engine's (which the engine's
// graphics start sets right after): blending on, depth cleared to 1, the
// specular colour apart and the local viewer.
void SetStartStateExtras();
// The 3D states that 2D drawing turns off, on again: lighting, depth test,
// fog, culling, scissor test, normalising, vertex and normal arrays.
void EnableStates();
// The rest of the 3D state after 2D drawing: 2D texturing off, the light
// model's specular colour apart and local viewer, depth cleared to 1 and
// compared less-or-equal, perspective hint, alpha test reference.
void Restore3DState();

// ---- The 2D drawing state ------------------------------------------------------------------
// Lighting, depth test, scissor test, fog and culling off, a y-down
// orthographic projection over width x height, identity model-view and
// texture matrices, texturing off on every unit but 2D texturing on unit 0,
// viewport and scissor box over width x height.
void Set2DState(int width, int height);
// The state text is drawn in: lighting off, the colour, alpha blending,
// with what that changes (the current colour, the switches, the blend
// function) saved on GL's attribute stack; EndText takes it back off, so
// text drawn between the two leaves the GL state as it found it (the 2D
// drawing state of a 2D block, or the 3D state the renderer's caches
// describe). The toolkit's text drawing keeps its own texture unit state.
void BeginText(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void EndText();

// ---- Lights and fog --------------------------------------------------------------------
// Reads (GetLightParam) or writes (SetLightParam) one parameter of GL light
// `light` (0 for GL_LIGHT0 ...).
void GetLightParam(int light, unsigned param, float* values);
void SetLightParam(int light, unsigned param, const float* values);
// Linear fog from near to far in the colour (red, green, blue), on.
void SetLinearFog(float near_distance, float far_distance, float red, float green, float blue);
void DisableFog();

// ---- Textures -------------------------------------------------------------------------
// The GL names the texture code passes around (the values GL gives them).
constexpr unsigned kTexture2D = 0x0DE1;
constexpr unsigned kTextureCubeMap = 0x8513;
constexpr unsigned kCubeMapPositiveX = 0x8515;
constexpr unsigned kCubeMapNegativeX = 0x8516;
constexpr unsigned kCubeMapPositiveY = 0x8517;
constexpr unsigned kCubeMapNegativeY = 0x8518;
constexpr unsigned kCubeMapPositiveZ = 0x8519;
constexpr unsigned kCubeMapNegativeZ = 0x851A;
constexpr unsigned kRGB = 0x1907;
constexpr unsigned kRGBA = 0x1908;

// A new texture name, bound to `target`.
unsigned NewTexture(unsigned target);
void BindTexture(unsigned target, unsigned name);
void DeleteTexture(unsigned name);
// Plain rows for uploads: no row length, no skips, 4-byte alignment.
void PlainUnpack();
// w x h RGBA pixels in packed rows to `target` (a 2D texture or a cube face)
// of the bound texture, at their own size whatever it is, with every mip-map
// level down to 1 x 1 (the engine's upload: qvUploadMipmappedRGBA).
void UploadMipmapped(unsigned target, int w, int h, const void* rgba);
// Level 0 of the bound 2D texture read as `format` into packed rows.
void ReadTexture2D(unsigned format, void* pixels);
// Clamped edges and the filters of the bound 2D texture: linear when
// `filtered`, else nearest, each with mip-maps when `mipmapped`.
void SetImageParameters(bool filtered, bool mipmapped);

// ---- Render to texture (EXT framebuffer objects) -------------------------------------------
// Level 0 storage of w x h RGBA for the bound texture: the six cube faces
// when `cube`, else the 2D texture.
void AllocateColorTexture(bool cube, int w, int h);
// New framebuffer and renderbuffer names.
unsigned NewFramebuffer();
unsigned NewRenderbuffer();
// Binds `framebuffer` and attaches level 0 of `name` to its colour point
// (at `face_target`, a 2D target or a cube face; 0 attaches nothing), then
// gives `renderbuffer` w x h depth storage (packed depth and stencil when
// `packed`) and attaches it to the depth (and the stencil) point.
void AttachColorTarget(unsigned framebuffer, unsigned face_target, unsigned name,
                       unsigned renderbuffer, int w, int h, bool packed);
// Level 0 storage of w x h 24-bit depth for the bound 2D texture.
void AllocateDepthTexture(int w, int h);
// Binds `framebuffer` with `name` at its depth point and no colour buffer
// to draw or read.
void AttachDepthTarget(unsigned framebuffer, unsigned name);
// The depth of the window's w x h box at the bottom-left corner
// (0, screen_height - h) copied into the bound 2D texture, with mip-maps
// generated from then on.
void CopyDepthToTexture(int screen_height, int w, int h);
// After rendering into a target: the texture's mip-maps made afresh, and
// the window's framebuffer (and no renderbuffer, when `unbind_renderbuffer`)
// bound again.
void FinishTarget(unsigned target, unsigned name, bool unbind_renderbuffer);

// ---- Framebuffers ----------------------------------------------------------------------
// The framebuffer status of `target`; 0 without framebuffer objects.
unsigned FramebufferStatus(unsigned target);

}  // namespace quarvel::gl_seam
