// THardwareInfo: what the display and the OpenGL driver offer. The desktop
// mode is read once by the wrapper module's start-up; the GL strings, one
// flag per extension of interest and three limits by GetInfo, which
// StartEngineGraphics runs once the context is current. DisplayInfo writes
// the report to "HardwareInfo.txt" or to standard output.
#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The leading number of the GL version text (0 until the engine starts).
inline float gl_version = 0.0f;

class THardwareInfo {
 public:
  THardwareInfo() = delete;

  // The desktop: size in pixels, colour depth in bits per pixel, refresh rate in Hz.
  static inline int desktop_width = 0;
  static inline int desktop_height = 0;
  static inline int desktop_depth = 0;
  static inline int desktop_hertz = 0;

  // GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS ("" when GL gives none).
  static inline std::string gl_vendor;
  static inline std::string gl_renderer;
  static inline std::string gl_version_text;
  static inline std::string gl_extensions;

  // 1 when the extension's name occurs anywhere in gl_extensions, else 0.
  static inline int tex_env_combine = 0;       // EXT, or else ARB, texture_env_combine
  static inline int anisotropic_filter = 0;    // GL_EXT_texture_filter_anisotropic
  static inline int tex_compression = 0;       // GL_ARB_texture_compression
  static inline int s3tc_compression = 0;      // GL_EXT_texture_compression_s3tc
  static inline int multitexture = 0;          // GL_ARB_multitexture
  static inline int cube_map = 0;              // GL_ARB_texture_cube_map
  static inline int depth_texture = 0;         // GL_ARB_depth_texture
  static inline int vertex_program = 0;        // GL_ARB_vertex_program
  static inline int fragment_program = 0;      // GL_ARB_fragment_program
  static inline int vbo = 0;                   // GL_ARB_vertex_buffer_object
  static inline int shader_objects = 0;        // GL_ARB_shader_objects, with both shader kinds
  static inline int vertex_shader = 0;         // GL_ARB_vertex_shader
  static inline int fragment_shader = 0;       // GL_ARB_fragment_shader
  static inline int shading_language_100 = 0;  // GL_ARB_shading_language_100
  static inline int framebuffer_object = 0;    // GL_EXT_framebuffer_object
  static inline int packed_depth_stencil = 0;  // GL_EXT_packed_depth_stencil
  static inline int multisample = 0;           // GL_ARB_multisample

  static inline int gl_max_texture_units = 0;
  static inline int gl_max_texture_size = 0;
  static inline int gl_max_lights = 0;

  // Reads the GL strings, the flags and the limits; needs a current context.
  static int GetInfo();
  // The report to "HardwareInfo.txt" (replaced; lines end with CR LF) when
  // to_file is non-zero, else to standard output, a line at a time.
  static int DisplayInfo(int to_file);

  // Sets the seventeen flags from an extension list.
  static void SetExtensionFlags(const std::string& extensions);
  // The lines of the report, without line ends. Each blank-separated name of
  // gl_extensions is one line, the one after the last blank included.
  static std::vector<std::string> ReportLines();
};

}  // namespace quarvel
