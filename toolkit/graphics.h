// Windows, canvases and OpenGL graphics contexts (GLFW, compatibility
// contexts only), flipping, and the desktop's metrics.
#pragma once
#include <memory>
#include <string>

namespace toolkit {

// Buffer flags of a graphics context.
constexpr int GRAPHICS_BACKBUFFER = 2;     // double buffered
constexpr int GRAPHICS_ALPHABUFFER = 4;    // 8 alpha bits
constexpr int GRAPHICS_DEPTHBUFFER = 8;    // 24 depth bits
constexpr int GRAPHICS_STENCILBUFFER = 16; // 8 stencil bits
constexpr int GRAPHICS_ACCUMBUFFER = 32;   // 16 bits per accumulation channel
constexpr int GRAPHICS_DEFAULT_FLAGS = 62;

// Selects the OpenGL driver (the only one) and the buffer flags that windows
// and graphics opened afterwards get. The flags are 62 until set.
void SetGraphicsDriverGL(int default_flags);
int DefaultGraphicsFlags();

// The hidden-window option: while on, windows opened are never shown.
void SetHiddenWindows(bool hidden);
bool HiddenWindows();

// Window styles.
constexpr int WINDOW_TITLEBAR = 1;
constexpr int WINDOW_RESIZABLE = 2;
constexpr int WINDOW_HIDDEN = 128;

class GraphicsContext;
using GraphicsPtr = std::shared_ptr<GraphicsContext>;

class Window;
using WindowPtr = std::shared_ptr<Window>;

// A top-level window. It holds the OpenGL surface its canvas draws on.
class Window {
 public:
  virtual ~Window() = default;
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  virtual void Activate() = 0;  // shows it (unless hidden) and gives it the focus
  virtual bool Visible() const = 0;
  // Client area in pixels.
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
};

// A canvas: an OpenGL drawing area that fills its window's client area and
// follows it as the window is resized.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual WindowPtr ParentWindow() const = 0;
  virtual GraphicsPtr Graphics() const = 0;  // the canvas's graphics context
  virtual void Activate() = 0;               // activates its window
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};
using CanvasPtr = std::shared_ptr<Canvas>;

// A graphics context: the OpenGL context of a canvas or of Graphics().
class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;
  virtual int Width() const = 0;  // drawing area in pixels, as it is now
  virtual int Height() const = 0;
  virtual int Depth() const = 0;  // 0 windowed, else the colour depth asked for
  virtual int Rate() const = 0;
  virtual int Flags() const = 0;  // buffer flags
};

// A titled window at (x, y) of the desktop with the given client size, with
// the default buffer flags. Null (and one debug-log line) when it cannot be made.
WindowPtr CreateWindow(const std::string& title, int x, int y, int width, int height,
                       int style = WINDOW_TITLEBAR);
// The canvas of a window: (x, y, width, height) are taken as the window's
// client area, which it always fills. Null for a null window.
CanvasPtr CreateCanvas(const WindowPtr& window, int x, int y, int width, int height,
                       int style = 0);

// Opens a graphics context in a window of its own: windowed when depth is 0,
// else full screen on the main monitor; flags -1 means the default flags.
// Makes it current. Null when it cannot be made.
GraphicsPtr Graphics(int width, int height, int depth = 0, int rate = 60, int flags = -1);

// Makes the context current and sets the 2D drawing state for it (see
// draw2d.h); null leaves no context current.
void SetGraphics(const GraphicsPtr& context);
GraphicsPtr CurrentGraphics();
// Size of the current graphics' drawing area (0 without one).
int GraphicsWidth();
int GraphicsHeight();

// Shows the back buffer of the current graphics: sync 1 waits for the
// vertical blank, 0 does not (the swap interval is set only when it
// changes). Then takes in pending window-system events.
void Flip(int sync = 1);

// Takes in pending window-system events.
void PollSystem();

// The desktop (main monitor): size, colour depth in bits per pixel, refresh
// rate (60 when unknown or 0) and the work area left free by panels.
int DesktopWidth();
int DesktopHeight();
int DesktopDepth();
int DesktopHertz();
void DesktopWorkArea(int& x, int& y, int& width, int& height);

}  // namespace toolkit
