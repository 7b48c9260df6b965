/*
 * Reads the GL driver's identification strings and three limits into THardwareInfo's static
 * fields, sets one flag per extension by searching the stored extension list, and builds a text
 * report that DisplayInfo either prints or writes to a file. GetInfo needs a current context and
 * fills gl_extensions before SetExtensionFlags reads it. ReportLines only formats what the fields
 * already hold, so a report made before GetInfo shows zeros and empty strings.
 */
#include "wrapper/gl/hardware_info.h"

#include <GL/glew.h>

#include <cstdio>

#include "toolkit/runtime.h"

namespace quarvel {

namespace {

// An empty string stands in when glGetString gives null, so the std::string constructor never
// receives a null pointer.
std::string GLText(GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? std::string(text) : std::string();
}

int GLLimit(GLenum name) {
  // Starts at 0, so a query that writes nothing reports 0.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

void THardwareInfo::SetExtensionFlags(const std::string& extensions) {
  // A plain substring test: a name counts as present when it occurs anywhere in the list,
  // including inside a longer extension name.
  const auto has = [&extensions](const char* name) {
    return extensions.find(name) != std::string::npos ? 1 : 0;
  };
  tex_env_combine = has("GL_EXT_texture_env_combine");
  anisotropic_filter = has("GL_EXT_texture_filter_anisotropic");
  tex_compression = has("GL_ARB_texture_compression");
  s3tc_compression = has("GL_EXT_texture_compression_s3tc");
  multitexture = has("GL_ARB_multitexture");
  cube_map = has("GL_ARB_texture_cube_map");
  depth_texture = has("GL_ARB_depth_texture");
  vertex_program = has("GL_ARB_vertex_program");
  fragment_program = has("GL_ARB_fragment_program");
  vbo = has("GL_ARB_vertex_buffer_object");
  shader_objects = has("GL_ARB_shader_objects");
  vertex_shader = has("GL_ARB_vertex_shader");
  fragment_shader = has("GL_ARB_fragment_shader");
  shading_language_100 = has("GL_ARB_shading_language_100");
  framebuffer_object = has("GL_EXT_framebuffer_object");
  packed_depth_stencil = has("GL_EXT_packed_depth_stencil");
  multisample = has("GL_ARB_multisample");
  // Runs after all three flags are read, so shader_objects stays 1 only when both shader kinds are
  // present as well.
  if (vertex_shader == 0 || fragment_shader == 0) shader_objects = 0;
  // The ARB name is tried only when the EXT one is missing, so the flag is 1 when either is
  // present.
  if (tex_env_combine == 0) tex_env_combine = has("GL_ARB_texture_env_combine");
}

int THardwareInfo::GetInfo() {
  gl_vendor = GLText(GL_VENDOR);
  gl_renderer = GLText(GL_RENDERER);
  gl_version_text = GLText(GL_VERSION);
  gl_extensions = GLText(GL_EXTENSIONS);
  SetExtensionFlags(gl_extensions);
  gl_max_texture_units = GLLimit(GL_MAX_TEXTURE_UNITS);
  gl_max_texture_size = GLLimit(GL_MAX_TEXTURE_SIZE);
  gl_max_lights = GLLimit(GL_MAX_LIGHTS);
  return 0;
}

std::vector<std::string> THardwareInfo::ReportLines() {
  using toolkit::IntToString;
  std::vector<std::string> lines = {
      "Hardwareinfo:",
      "",
      "Width:  " + IntToString(desktop_width),
      "Height: " + IntToString(desktop_height),
      "Depth:  " + IntToString(desktop_depth),
      "Hertz:  " + IntToString(desktop_hertz),
      "",
      "Vendor:         " + gl_vendor,
      "Renderer:       " + gl_renderer,
      "OpenGL-Version: " + gl_version_text,
      "",
      "Max Texture Units: " + IntToString(gl_max_texture_units),
      "Max Texture Size:  " + IntToString(gl_max_texture_size),
      "Max Lights:        " + IntToString(gl_max_lights),
      "",
      "OpenGL Extensions:",
  };
  // Splits on single blanks. For "A B", the first blank is at 1, so "A" is pushed and start
  // becomes 2; no blank follows, and the tail check below pushes "B". Two adjacent blanks give an
  // empty line.
  std::size_t start = 0;
  for (std::size_t blank = gl_extensions.find(' '); blank != std::string::npos;
       blank = gl_extensions.find(' ', start)) {
    lines.push_back(gl_extensions.substr(start, blank - start));
    start = blank + 1;
  }
  // A list that does not end with a blank still names its last extension.
  if (start < gl_extensions.size()) lines.push_back(gl_extensions.substr(start));
  lines.push_back("");
  lines.push_back("- Ready -");
  return lines;
}

int THardwareInfo::DisplayInfo(int to_file) {
  const std::vector<std::string> lines = ReportLines();
  if (to_file == 0) {
    for (const std::string& line : lines) toolkit::Print(line);
    return 0;
  }
  std::FILE* file = std::fopen("HardwareInfo.txt", "wb");
  if (file == nullptr) {
    toolkit::DebugLog(" Cannot write HardwareInfo.txt");
    return 0;
  }
  // Once a write falls short, the && stops any further fwrite calls.
  bool written = true;
  for (const std::string& line : lines) {
    const std::string text = line + "\r\n";
    written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  }
  // fclose runs even after a failed write, and either failure gives the same single log line; the
  // return value is 0 on every path.
  if (std::fclose(file) != 0 || !written) toolkit::DebugLog(" Cannot write HardwareInfo.txt");
  return 0;
}

}  // namespace quarvel
