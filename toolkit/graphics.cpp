/*
 * Opens GLFW windows with OpenGL contexts and tracks which one the toolkit draws to. A Surface
 * owns one window, and window, canvas and graphics objects all hold it by shared pointer. Graphics
 * and CreateWindow both open windows through OpenSurface. SetGraphics makes a context current,
 * starts GLEW the first time, and resets the 2D state through the 2D module. The process-wide
 * State holds the current graphics, the default flags and whether GLFW and GLEW have started;
 * EnsureGlfw starts GLFW lazily for any call that needs it.
 */
#include "toolkit/graphics.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cerrno>

#include "toolkit/detail.h"
#include "toolkit/runtime.h"

namespace toolkit {

namespace {

// One GLFW window with its OpenGL context, shared by the window, canvas and
// graphics objects made on it; destroyed with the last of them.
struct Surface {
  GLFWwindow* window = nullptr;
  int depth = 0, rate = 0, flags = 0;
  // -1 matches neither interval Flip asks for (0 or 1), so the first Flip always sets one.
  int swap_interval = -1;  // unknown until first set
  bool hidden = false;
  // The 2D module's record of this window's font texture is dropped before the window, and with it
  // the context holding that texture, is destroyed.
  ~Surface() {
    if (!window) return;
    detail::ForgetContext(window);
    glfwDestroyWindow(window);
  }
};
using SurfacePtr = std::shared_ptr<Surface>;

class ContextImpl final : public GraphicsContext {
 public:
  explicit ContextImpl(SurfacePtr s) : s_(std::move(s)) {}
  // Framebuffer size in pixels, which can differ from the window size that ClientWidth reports on
  // scaled displays.
  int Width() const override {
    int w = 0, h = 0;
    glfwGetFramebufferSize(s_->window, &w, &h);
    return w;
  }
  int Height() const override {
    int w = 0, h = 0;
    glfwGetFramebufferSize(s_->window, &w, &h);
    return h;
  }
  int Depth() const override { return s_->depth; }
  int Rate() const override { return s_->rate; }
  int Flags() const override { return s_->flags; }
  const SurfacePtr& surface() const { return s_; }

 private:
  SurfacePtr s_;
};

class WindowImpl final : public Window {
 public:
  WindowImpl(SurfacePtr s, std::string title) : s_(std::move(s)), title_(std::move(title)) {}
  void SetTitle(const std::string& title) override {
    title_ = title;
    glfwSetWindowTitle(s_->window, title.c_str());
  }
  std::string Title() const override { return title_; }
  // A hidden surface is never shown or focused, so windows opened while hidden windows are on stay
  // off screen.
  void Activate() override {
    if (s_->hidden) return;
    glfwShowWindow(s_->window);
    glfwFocusWindow(s_->window);
  }
  bool Visible() const override { return glfwGetWindowAttrib(s_->window, GLFW_VISIBLE) != 0; }
  int ClientWidth() const override {
    int w = 0, h = 0;
    glfwGetWindowSize(s_->window, &w, &h);
    return w;
  }
  int ClientHeight() const override {
    int w = 0, h = 0;
    glfwGetWindowSize(s_->window, &w, &h);
    return h;
  }
  const SurfacePtr& surface() const { return s_; }

 private:
  SurfacePtr s_;
  std::string title_;
};

class CanvasImpl final : public Canvas {
 public:
  // Each canvas wraps the window's surface in its own ContextImpl: its Graphics shares the window
  // and context but is a separate object from any other graphics on that window.
  explicit CanvasImpl(std::shared_ptr<WindowImpl> window)
      : window_(std::move(window)), context_(std::make_shared<ContextImpl>(window_->surface())) {}
  WindowPtr ParentWindow() const override { return window_; }
  GraphicsPtr Graphics() const override { return context_; }
  void Activate() override { window_->Activate(); }
  int Width() const override { return context_->Width(); }
  int Height() const override { return context_->Height(); }

 private:
  std::shared_ptr<WindowImpl> window_;
  GraphicsPtr context_;
};

struct State {
  int default_flags = GRAPHICS_DEFAULT_FLAGS;
  bool hidden_windows = false;
  bool glfw_tried = false;
  bool glfw_started = false;
  bool glew_started = false;
  GraphicsPtr current;
};

// Allocated once and never freed, so it outlives the destruction of every static object.
State& St() {
  static State* state = new State();  // lives as long as the process
  return *state;
}

void OnGlfwError(int code, const char* text) {
  DebugLog(" GLFW error " + IntToString(code) + ": " + (text ? text : ""));
}

// Opens a GLFW window with the buffers of `flags`; null when it cannot.
SurfacePtr OpenSurface(const std::string& title, int x, int y, int width, int height, int style,
                       int depth, int rate, int flags) {
  if (width < 1 || height < 1 || !detail::EnsureGlfw()) return nullptr;
  // A hidden surface is always windowed, even with a nonzero depth.
  const bool hidden = (style & WINDOW_HIDDEN) != 0 || St().hidden_windows;
  const bool fullscreen = depth != 0 && !hidden;
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once placed
  glfwWindowHint(GLFW_DECORATED, (style & WINDOW_TITLEBAR) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, (style & WINDOW_RESIZABLE) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_DOUBLEBUFFER, (flags & GRAPHICS_BACKBUFFER) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_ALPHA_BITS, (flags & GRAPHICS_ALPHABUFFER) ? 8 : 0);
  glfwWindowHint(GLFW_DEPTH_BITS, (flags & GRAPHICS_DEPTHBUFFER) ? 24 : 0);
  glfwWindowHint(GLFW_STENCIL_BITS, (flags & GRAPHICS_STENCILBUFFER) ? 8 : 0);
  // 16 bits per accumulation channel, or none.
  const int accum = (flags & GRAPHICS_ACCUMBUFFER) ? 16 : 0;
  glfwWindowHint(GLFW_ACCUM_RED_BITS, accum);
  glfwWindowHint(GLFW_ACCUM_GREEN_BITS, accum);
  glfwWindowHint(GLFW_ACCUM_BLUE_BITS, accum);
  glfwWindowHint(GLFW_ACCUM_ALPHA_BITS, accum);
  if (fullscreen && rate > 0) glfwWindowHint(GLFW_REFRESH_RATE, rate);
  // Passing the primary monitor opens it full screen at width x height (and the hinted rate); null
  // keeps it windowed.
  GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(),
                                        fullscreen ? glfwGetPrimaryMonitor() : nullptr, nullptr);
  // Resets the hints so they do not carry over to the next window GLFW creates.
  glfwDefaultWindowHints();
  if (!window) {
    DebugLog(" Failed to open a window of " + IntToString(width) + " x " + IntToString(height));
    return nullptr;
  }
  auto surface = std::make_shared<Surface>();
  surface->window = window;
  surface->depth = depth;
  surface->rate = rate;
  surface->flags = flags;
  surface->hidden = hidden;
  // The window is positioned while still invisible, so it never appears first at the wrong place.
  if (!fullscreen) glfwSetWindowPos(window, x, y);
  detail::AttachInput(window);
  if (!hidden) glfwShowWindow(window);
  return surface;
}

std::string ProgramName() {
  // program_invocation_short_name is the GNU C library's short name of the running program; an
  // empty one gives the title "Graphics".
  const std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  return name.empty() ? "Graphics" : name;
}

}  // namespace

namespace detail {

bool GlfwStarted() { return St().glfw_started; }

GLFWwindow* CurrentGLContext() {
  if (St().glfw_started) return glfwGetCurrentContext();
  // Another part of the program may have started GLFW; asking an unstarted
  // GLFW only reports an error, which is kept quiet here.
  GLFWerrorfun previous = glfwSetErrorCallback(nullptr);
  GLFWwindow* current = glfwGetCurrentContext();
  glfwSetErrorCallback(previous);
  return current;
}

bool EnsureGlfw() {
  State& st = St();
  if (st.glfw_started) return true;
  glfwSetErrorCallback(OnGlfwError);
  if (glfwInit()) {
    st.glfw_started = true;
    return true;
  }
  // Only the first failure is logged; later calls still retry glfwInit, but quietly.
  if (!st.glfw_tried) DebugLog(" No window system: windows and graphics cannot be opened");
  st.glfw_tried = true;
  return false;
}

GLFWwindow* CurrentWindow() {
  const GraphicsPtr& current = St().current;
  if (!current) return nullptr;
  // The cast takes the current graphics to be a ContextImpl, as is every graphics object made in
  // this file.
  return static_cast<const ContextImpl&>(*current).surface()->window;
}

}  // namespace detail

void SetGraphicsDriverGL(int default_flags) { St().default_flags = default_flags; }
int DefaultGraphicsFlags() { return St().default_flags; }
void SetHiddenWindows(bool hidden) { St().hidden_windows = hidden; }
bool HiddenWindows() { return St().hidden_windows; }

WindowPtr CreateWindow(const std::string& title, int x, int y, int width, int height, int style) {
  SurfacePtr surface =
      OpenSurface(title, x, y, width, height, style, 0, 0, St().default_flags);
  if (!surface) return nullptr;
  return std::make_shared<WindowImpl>(std::move(surface), title);
}

// The position, size and style arguments are ignored, because the canvas covers its window's whole
// surface. The result is null for a window that CreateWindow did not make.
CanvasPtr CreateCanvas(const WindowPtr& window, int, int, int, int, int) {
  auto impl = std::dynamic_pointer_cast<WindowImpl>(window);
  if (!impl) return nullptr;
  return std::make_shared<CanvasImpl>(std::move(impl));
}

GraphicsPtr Graphics(int width, int height, int depth, int rate, int flags) {
  // No window for an empty size, and none of it in the centring below,
  // where a size near the int limits would overflow.
  if (width < 1 || height < 1) return nullptr;
  // -1 picks the flags set by SetGraphicsDriverGL.
  if (flags == -1) flags = St().default_flags;
  int x = 0, y = 0;
  // A work area of (0, 0, 1920, 1040) and an 800 x 600 window give x = (1920 - 800) / 2 = 560 and
  // y = (1040 - 600) / 2 = 220. A full-screen depth leaves (0, 0), which OpenSurface does not use.
  if (depth == 0 && detail::EnsureGlfw()) {  // centred on the work area
    int wx, wy, ww, wh;
    DesktopWorkArea(wx, wy, ww, wh);
    x = wx + (ww - width) / 2;
    y = wy + (wh - height) / 2;
  }
  SurfacePtr surface =
      OpenSurface(ProgramName(), x, y, width, height, WINDOW_TITLEBAR, depth, rate, flags);
  if (!surface) return nullptr;
  GraphicsPtr context = std::make_shared<ContextImpl>(std::move(surface));
  // The new graphics becomes current at once.
  SetGraphics(context);
  return context;
}

void SetGraphics(const GraphicsPtr& context) {
  State& st = St();
  st.current = context;
  if (!context) {
    // With no graphics the current context is released, but only when GLFW was started here.
    if (st.glfw_started) glfwMakeContextCurrent(nullptr);
    return;
  }
  glfwMakeContextCurrent(static_cast<const ContextImpl&>(*context).surface()->window);
  // GLEW needs a current context, so it starts on the first SetGraphics; if it fails, it is tried
  // again on the next call.
  if (!st.glew_started) {
    glewExperimental = GL_TRUE;
    st.glew_started = glewInit() == GLEW_OK;
    glGetError();  // GLEW may leave an error behind
  }
  // Each time a context is made current, its 2D viewport, scissor and matrices are set to its
  // framebuffer size.
  detail::Reset2DState(context->Width(), context->Height());
}

GraphicsPtr CurrentGraphics() { return St().current; }
int GraphicsWidth() { return St().current ? St().current->Width() : 0; }
int GraphicsHeight() { return St().current ? St().current->Height() : 0; }

void Flip(int sync) {
  const GraphicsPtr& current = St().current;
  if (!current) return;
  Surface& s = *static_cast<const ContextImpl&>(*current).surface();
  // Another context may have been made current since SetGraphics, and the swap interval applies to
  // the current context.
  if (glfwGetCurrentContext() != s.window) glfwMakeContextCurrent(s.window);
  // Any positive sync waits for one vertical blank, while zero or less swaps at once;
  // glfwSwapInterval is only called when the interval changes.
  const int interval = sync > 0 ? 1 : 0;
  if (interval != s.swap_interval) {
    glfwSwapInterval(interval);
    s.swap_interval = interval;
  }
  glfwSwapBuffers(s.window);
  // Events are polled after each swap, so a loop that only calls Flip still handles input and
  // window events.
  glfwPollEvents();
}

void PollSystem() {
  if (St().glfw_started) glfwPollEvents();
}

int DesktopWidth() {
  if (!detail::EnsureGlfw()) return 0;
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  return mode ? mode->width : 0;
}

int DesktopHeight() {
  if (!detail::EnsureGlfw()) return 0;
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  return mode ? mode->height : 0;
}

int DesktopDepth() {
  if (!detail::EnsureGlfw()) return 0;
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  // The sum of the colour bits, e.g. 8 + 8 + 8 = 24; alpha is not counted.
  return mode ? mode->redBits + mode->greenBits + mode->blueBits : 0;
}

int DesktopHertz() {
  // 60 is returned whenever GLFW or the video mode gives no rate.
  if (!detail::EnsureGlfw()) return 60;
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  return mode && mode->refreshRate > 0 ? mode->refreshRate : 60;
}

void DesktopWorkArea(int& x, int& y, int& width, int& height) {
  // All four values are zero when GLFW cannot start or there is no primary monitor.
  x = y = width = height = 0;
  if (!detail::EnsureGlfw()) return;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (!monitor) return;
  glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
}

}  // namespace toolkit
