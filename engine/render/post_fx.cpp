// Post-processing chains: render targets per pass, the camera rendered into
// the first pass's targets, and the full-screen passes drawn in order.
#include "engine/render/post_fx.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/camera.h"
#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/render/screen_quad.h"
#include "engine/material/shader.h"
#include "engine/render/shadow_object.h"
#include "engine/material/texture.h"

std::list<PostFX*> PostFX::postfx_list;

namespace {

// The draw-buffer list: colour attachments 0 to 8.
constexpr int kMaxColorTargets = 9;
constexpr GLenum kColorAttachments[kMaxColorTargets] = {
    GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
    GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5,
    GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7, GL_COLOR_ATTACHMENT8};

// Texture units a source may name.
constexpr int kMaxUnits = 32;

void SetDrawBuffers(int count) {
  count = std::clamp(count, 0, kMaxColorTargets);
  if (count == 0) {
    glDrawBuffer(GL_NONE);
  } else {
    glDrawBuffers(count, kColorAttachments);
  }
}

void TargetParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

}  // namespace

PostFX* PostFX::CreatePostFX(Camera* camera, int pass_count) {
  // Every pass is a framebuffer with its own targets: a count past
  // kMaxPasses cannot be held and makes no chain.
  if (camera == nullptr || pass_count < 1 || pass_count > kMaxPasses) return nullptr;
  PostFX* fx = new PostFX();
  fx->vx = camera->vx;
  fx->vy = camera->vy;
  fx->vwidth = camera->vwidth;
  fx->vheight = camera->vheight;
  fx->camera = camera;
  fx->no_passes = pass_count;
  fx->passes.resize(static_cast<std::size_t>(pass_count));
  fx->fbo.assign(static_cast<std::size_t>(pass_count), 0u);
  fx->EnsureFramebuffers();
  postfx_list.push_back(fx);
  return fx;
}

void PostFX::EnsureFramebuffers() {
  if (!ContextCurrent()) return;
  if (!fbo.empty() && fbo[0] == 0) glGenFramebuffers(static_cast<GLsizei>(fbo.size()), fbo.data());
  if (depth_rb == 0) {
    glGenRenderbuffers(1, &depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_STENCIL, vwidth, vheight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
}

void PostFX::AddRenderTarget(int pass, int count, int depth_flag, int bits, float scale) {
  if (!ValidPass(pass) || count < 0 || count > kMaxColorTargets) return;
  if (!ContextCurrent()) return;
  EnsureFramebuffers();
  PostFXPass& p = passes[pass];

  // A pass given targets again lets go of the old ones.
  if (!p.tex.empty()) glDeleteTextures(static_cast<GLsizei>(p.tex.size()), p.tex.data());
  const int names = count + (depth_flag != 0 ? 1 : 0);
  p.tex.assign(static_cast<std::size_t>(names), 0u);
  if (names > 0) glGenTextures(names, p.tex.data());
  p.no_tex = count;

  const int cw = camera != nullptr ? camera->vwidth : vwidth;
  const int ch = camera != nullptr ? camera->vheight : vheight;
  if (scale == 1.0f) {
    p.width = cw;
    p.height = ch;
  } else {
    p.width = static_cast<int>(static_cast<float>(cw) * scale);
    p.height = static_cast<int>(static_cast<float>(ch) * scale);
  }
  const GLint format = bits == 16 ? GL_RGBA16F : bits == 32 ? GL_RGBA32F : GL_RGBA8;

  glBindFramebuffer(GL_FRAMEBUFFER, fbo[pass]);
  for (int i = 0; i < count; ++i) {
    glBindTexture(GL_TEXTURE_2D, p.tex[i]);
    TargetParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, format, p.width, p.height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, kColorAttachments[i], GL_TEXTURE_2D, p.tex[i], 0);
  }
  if (depth_flag != 0) {
    p.depth_tex = count;
    glBindTexture(GL_TEXTURE_2D, p.tex[count]);
    TargetParameters();
    // Depth and stencil together: the transfer format must name both.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL, p.width, p.height, 0, GL_DEPTH_STENCIL,
                 GL_UNSIGNED_INT_24_8, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                           p.tex[count], 0);
  } else {
    p.depth_tex = 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depth_rb);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void PostFX::PostFXShader(int pass, Shader* shader) {
  if (!ValidPass(pass)) return;
  passes[pass].shader = shader;
}

void PostFX::PostFXShaderPass(int pass, const char* uniform, int value) {
  if (!ValidPass(pass) || uniform == nullptr) return;
  PostFXPass& p = passes[pass];
  if (p.shader == nullptr || p.shader->program == nullptr || p.shader->program->program == 0)
    return;
  if (!ContextCurrent()) return;
  p.uniform_loc = glGetUniformLocation(p.shader->program->program, uniform);
  p.uniform_value = value;
}

void PostFX::PostFXBuffer(int pass, int source_pass, int attachment, int unit) {
  if (!ValidPass(pass) || !ValidPass(source_pass) || unit < 0 || unit >= kMaxUnits) return;
  const PostFXPass& src = passes[source_pass];
  const std::size_t colour = static_cast<std::size_t>(std::max(src.no_tex, 0));
  unsigned int name = 0;
  if (attachment == 0) {
    // The depth-stencil texture follows the colour textures when there is one.
    if (src.tex.size() <= colour) return;
    name = src.tex[colour];
  } else {
    if (attachment < 0 || static_cast<std::size_t>(attachment) > colour ||
        static_cast<std::size_t>(attachment) > src.tex.size())
      return;
    name = src.tex[attachment - 1];
  }
  passes[pass].sources.emplace_back(unit, name);
}

void PostFX::PostFXTexture(int pass, Texture* texture, int unit, int frame) {
  if (!ValidPass(pass) || texture == nullptr || unit < 0 || unit >= kMaxUnits) return;
  unsigned int name = 0;
  if (texture->no_frames > 2) {
    if (frame < 0 || static_cast<std::size_t>(frame) >= texture->frames.size()) return;
    name = texture->frames[frame];
  } else {
    name = texture->EnsureGLName();
  }
  passes[pass].sources.emplace_back(unit, name);
}

void PostFX::PostFXFunction(int pass, PostFXCallback callback) {
  if (!ValidPass(pass)) return;
  passes[pass].callback = callback;
}

void PostFX::Render() {
  // A hidden camera draws nothing: its chain neither renders it nor puts
  // its last picture on the screen until the camera is shown again.
  if (camera == nullptr || camera->Hidden() == 1 || no_passes < 1) return;
  EnsureFramebuffers();

  // The camera into pass 0's targets.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
  SetDrawBuffers(passes[0].no_tex);
  Global::camera_in_use = camera;
  // The camera's matrix the passes' shaders get: an application's function
  // during the camera's own pass may free the camera (the chain then forgets
  // it), and the passes still run with the matrix the picture was drawn with.
  Matrix view = camera->mat;
  camera->Render();
  if (camera != nullptr) view = camera->mat;
  if (Global::Shadows_enabled == 1) ShadowObject::Update(camera);

  // Full-screen state; the renderer's caches follow what is switched.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  screen_quad::Begin();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  screen_quad::FullBright();
  screen_quad::NoBlend();

  // The passes.
  for (int e = 0; e < no_passes; ++e) {
    PostFXPass& p = passes[e];
    if (e == no_passes - 1) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(vx, vy, vwidth, vheight);
      glScissor(vx, vy, vwidth, vheight);
    } else {
      const PostFXPass& next = passes[e + 1];
      glBindFramebuffer(GL_FRAMEBUFFER, fbo[e + 1]);
      SetDrawBuffers(next.no_tex);
      glViewport(0, 0, next.width, next.height);
      glScissor(0, 0, next.width, next.height);
    }
    for (const auto& [unit, name] : p.sources) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, name);
    }
    // The shader's functions and the pass's callback are the application's
    // and may free the shader: held until the pass ends. Freed by its enable
    // function, it is turned off again and the pass drawn without it.
    Shader* shader = p.shader;
    Shader::DrawHold shader_hold(shader);
    if (shader != nullptr) {
      shader->TurnOn(&view, nullptr, nullptr, nullptr);
      if (shader_hold.Freed()) {
        shader->TurnOff();
        shader = nullptr;
      }
    }
    if (p.uniform_loc != -1) glUniform1i(p.uniform_loc, p.uniform_value);
    if (!p.sources.empty()) {
      // Arrays set again for every quad: a shader or callback may have moved them.
      glClientActiveTexture(GL_TEXTURE0);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      screen_quad::PointArrays(true);
      screen_quad::Draw();
    }
    if (p.callback != nullptr) p.callback();
    if (shader != nullptr) shader->TurnOff();
    for (const auto& source : p.sources) {
      glActiveTexture(GL_TEXTURE0 + source.first);
      glDisable(GL_TEXTURE_2D);
    }
  }

  // Back to the renderer's state.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glClientActiveTexture(GL_TEXTURE0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  screen_quad::End();
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
}

void PostFX::FreePostFX() {
  postfx_list.remove(this);
  if (ContextCurrent()) {
    for (PostFXPass& p : passes)
      if (!p.tex.empty()) glDeleteTextures(static_cast<GLsizei>(p.tex.size()), p.tex.data());
    for (unsigned int f : fbo)
      if (f != 0) glDeleteFramebuffers(1, &f);
    if (depth_rb != 0) glDeleteRenderbuffers(1, &depth_rb);
  }
  delete this;
}

void PostFX::ForgetCamera(Camera* cam) {
  for (PostFX* fx : postfx_list)
    if (fx->camera == cam) fx->camera = nullptr;
}

void PostFX::ForgetShader(Shader* shader) {
  for (PostFX* fx : postfx_list)
    for (PostFXPass& p : fx->passes)
      if (p.shader == shader) {
        p.shader = nullptr;
        p.uniform_loc = -1;
      }
}
