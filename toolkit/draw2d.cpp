#include "toolkit/draw2d.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "toolkit/detail.h"
#include "toolkit/graphics.h"
#include "toolkit/runtime.h"
#include "toolkit/stream.h"
#include "toolkit/testing.h"

namespace toolkit {

namespace {

constexpr float kFontPixels = 13.0f;
constexpr int kAtlasSize = 256;
constexpr int kAsciiFirst = 32, kAsciiCount = 95;     // ' ' .. '~'
constexpr int kLatinFirst = 160, kLatinCount = 96;    // no-break space .. 'ÿ'

struct Font {
  bool tried = false;
  bool loaded = false;
  std::string path = kDefaultFontPath;
  std::vector<uint8_t> atlas;  // kAtlasSize squared coverage bytes
  stbtt_packedchar ascii[kAsciiCount];
  stbtt_packedchar latin[kLatinCount];
  float baseline = 0;  // pixels from the top of a line to the baseline
  std::map<GLFWwindow*, GLuint> textures;  // one per context that drew text
};

struct State2D {
  int vx = 0, vy = 0, vw = 0, vh = 0;
  bool recording = false;
  std::vector<testhooks::DrawnText> recorded;
  Font font;
};

State2D& S() {
  static State2D* state = new State2D();  // lives as long as the process
  return *state;
}

bool LoadFont(Font& font) {
  if (font.tried) return font.loaded;
  font.tried = true;
  font.loaded = false;
  StreamPtr file = ReadFile(font.path);
  std::vector<uint8_t> bytes;
  if (file) bytes = ReadRemaining(*file);
  stbtt_fontinfo info;
  if (bytes.empty() || stbtt_GetNumberOfFonts(bytes.data()) < 1 ||
      !stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
    DebugLog(" Font not loaded: " + font.path);
    return false;
  }
  font.atlas.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, font.atlas.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) {
    DebugLog(" Font not loaded: " + font.path);
    return false;
  }
  stbtt_pack_range ranges[2] = {};
  ranges[0].font_size = kFontPixels;
  ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
  ranges[0].num_chars = kAsciiCount;
  ranges[0].chardata_for_range = font.ascii;
  ranges[1].font_size = kFontPixels;
  ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
  ranges[1].num_chars = kLatinCount;
  ranges[1].chardata_for_range = font.latin;
  const int packed = stbtt_PackFontRanges(&pack, bytes.data(), 0, ranges, 2);
  stbtt_PackEnd(&pack);
  if (!packed) {
    DebugLog(" Font not loaded: " + font.path);
    return false;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font.baseline = std::round(ascent * stbtt_ScaleForPixelHeight(&info, kFontPixels));
  font.loaded = true;
  return true;
}

// The next code point of UTF-8 text; malformed bytes give '?'.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return '?';
  }
  if (i + extra >= s.size()) {
    i = s.size();
    return '?';
  }
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      i += k;
      return '?';
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

const stbtt_packedchar* Glyph(const Font& font, uint32_t cp, int& index,
                              const stbtt_packedchar*& table) {
  if (cp >= kAsciiFirst && cp < static_cast<uint32_t>(kAsciiFirst + kAsciiCount)) {
    table = font.ascii;
    index = static_cast<int>(cp) - kAsciiFirst;
  } else if (cp >= kLatinFirst && cp < static_cast<uint32_t>(kLatinFirst + kLatinCount)) {
    table = font.latin;
    index = static_cast<int>(cp) - kLatinFirst;
  } else {
    table = font.ascii;
    index = '?' - kAsciiFirst;
  }
  return table + index;
}

GLuint FontTexture(Font& font, GLFWwindow* context) {
  auto it = font.textures.find(context);
  if (it != font.textures.end()) return it->second;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  GLint old_binding = 0, old_align = 4, old_row = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_binding);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &old_align);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &old_row);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasSize, kAtlasSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               font.atlas.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, old_align);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, old_row);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_binding));
  font.textures[context] = tex;
  return tex;
}

// The part [x0, x1) x [y0, y1) of a rectangle that lies on the canvas, in
// canvas pixels from the top left; all zero when none of it does.
struct CanvasRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Clips (x, y, width, height), y from the top, to the current graphics.
// Worked in 64 bits: any int coordinates and sizes, a rectangle reaching
// past either end of the int range or of negative size included, give the
// overlap without overflow (a negative size overlaps nothing).
CanvasRect ClipToCanvas(int x, int y, int width, int height) {
  const int64_t canvas_w = GraphicsWidth(), canvas_h = GraphicsHeight();
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + width, canvas_w);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + height, canvas_h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
          static_cast<int>(y1)};
}

// The scissor box over the part of the 2D viewport on the canvas (GL counts
// rows from the bottom); an empty box when none of it is.
void ApplyScissor() {
  const State2D& s = S();
  const CanvasRect r = ClipToCanvas(s.vx, s.vy, s.vw, s.vh);
  glScissor(r.x0, r.Empty() ? 0 : GraphicsHeight() - r.y1, r.x1 - r.x0, r.y1 - r.y0);
  glEnable(GL_SCISSOR_TEST);
}

}  // namespace

namespace detail {

void Reset2DState(int width, int height) {
  State2D& s = S();
  s.vx = s.vy = 0;
  s.vw = width;
  s.vh = height;
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  glEnable(GL_SCISSOR_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
}

void ForgetContext(GLFWwindow* window) {
  // The texture goes with the context; only the record of it is dropped here.
  S().font.textures.erase(window);
}

}  // namespace detail

void SetViewport(int x, int y, int width, int height) {
  State2D& s = S();
  s.vx = x;
  s.vy = y;
  s.vw = width;
  s.vh = height;
  if (CurrentGraphics() && detail::CurrentGLContext()) ApplyScissor();
}

void GetViewport(int& x, int& y, int& width, int& height) {
  const State2D& s = S();
  x = s.vx;
  y = s.vy;
  width = s.vw;
  height = s.vh;
}

void DrawText(const std::string& text, int x, int y) {
  State2D& s = S();
  if (s.recording) s.recorded.push_back({x, y, text});
  GLFWwindow* context = detail::CurrentGLContext();
  if (!context || !LoadFont(s.font) || text.empty()) return;

  GLint old_unit = GL_TEXTURE0;
  const bool multitexture = glActiveTexture != nullptr;
  if (multitexture) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &old_unit);
    glActiveTexture(GL_TEXTURE0);
  }
  const GLuint tex = FontTexture(s.font, context);
  GLint old_binding = 0, old_env = GL_MODULATE;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_binding);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &old_env);
  const GLboolean was_enabled = glIsEnabled(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // The glyphs are placed (and snapped to whole pixels) from a pen that
  // starts at 0, then moved to (x, y): the glyph placement converts to int,
  // which would overflow for a corner near the ends of the int range. The
  // corner is a whole pixel, so the snapped places are the same.
  float px = 0;
  float py = s.font.baseline;
  const double ox = x, oy = y;
  glBegin(GL_QUADS);
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = NextCodePoint(text, i);
    int index = 0;
    const stbtt_packedchar* table = nullptr;
    Glyph(s.font, cp, index, table);
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(table, kAtlasSize, kAtlasSize, index, &px, &py, &q, 1);
    glTexCoord2f(q.s0, q.t0);
    glVertex2d(ox + q.x0, oy + q.y0);
    glTexCoord2f(q.s1, q.t0);
    glVertex2d(ox + q.x1, oy + q.y0);
    glTexCoord2f(q.s1, q.t1);
    glVertex2d(ox + q.x1, oy + q.y1);
    glTexCoord2f(q.s0, q.t1);
    glVertex2d(ox + q.x0, oy + q.y1);
  }
  glEnd();

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, old_env);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_binding));
  if (!was_enabled) glDisable(GL_TEXTURE_2D);
  if (multitexture) glActiveTexture(static_cast<GLenum>(old_unit));
}

PixmapPtr GrabPixmap(int x, int y, int width, int height) {
  if (!CurrentGraphics() || !detail::CurrentGLContext() || width < 1 || height < 1) return nullptr;
  PixmapPtr pixmap = CreatePixmap(width, height, PF_RGB888, 1);
  if (!pixmap) return nullptr;
  // Only the part on the canvas is read; the rest stays black.
  const CanvasRect r = ClipToCanvas(x, y, width, height);
  if (r.Empty()) return pixmap;
  GLint old_align = 4, old_row = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &old_align);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &old_row);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // GL counts rows from the bottom: read row by row into top-down order.
  // The offsets into the pixmap lie in [0, width) and [0, height).
  const int canvas_h = GraphicsHeight();
  for (int cy = r.y0; cy < r.y1; ++cy)
    glReadPixels(r.x0, canvas_h - 1 - cy, r.x1 - r.x0, 1, GL_RGB, GL_UNSIGNED_BYTE,
                 pixmap->PixelPtr(r.x0 - x, cy - y));
  glPixelStorei(GL_PACK_ALIGNMENT, old_align);
  glPixelStorei(GL_PACK_ROW_LENGTH, old_row);
  return pixmap;
}

ImagePtr CreateImage(int width, int height, int frames, int flags, int mask_r, int mask_g,
                     int mask_b) {
  if (width < 0 || height < 0 || frames < 0) return nullptr;
  auto image = std::make_shared<Image>();
  image->width = width;
  image->height = height;
  image->flags = flags;
  image->mask_r = mask_r;
  image->mask_g = mask_g;
  image->mask_b = mask_b;
  image->frames.resize(static_cast<size_t>(frames));
  return image;
}

namespace testhooks {
void RecordText(bool on) { S().recording = on; }
const std::vector<DrawnText>& RecordedText() { return S().recorded; }
void ClearRecordedText() { S().recorded.clear(); }
void SetFontPath(const std::string& path) {
  Font& font = S().font;
  GLFWwindow* current = detail::CurrentGLContext();
  for (auto& [window, tex] : font.textures)
    if (window == current) glDeleteTextures(1, &tex);
  font.textures.clear();
  font.path = path.empty() ? kDefaultFontPath : path;
  font.tried = false;
  font.loaded = false;
}
}  // namespace testhooks

int* CompressedTextureHandOff() {
  static int hand_off[3] = {0, 0, 0};
  return hand_off;
}

}  // namespace toolkit
