// Irrlicht 1.8.5 as a yardstick beside the engine in one benchmark run: an
// OpenGL device with a window and context of its own, made current around
// its frames (the engine keeps its GLFW context). Built only where CMake
// found Irrlicht (LB_HAVE_IRRLICHT); its headers stay in irrlicht_side.cpp,
// which compiles as C++17 (they do not compile as C++20).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace benchirr {

// Where a scene node stands: position, yaw in degrees, and for an animated
// node its speed in frames per second.
struct Place {
  float x, y, z;
  float yaw;
  float speed;
};

class Device {
 public:
  Device();
  ~Device();

  // Opens the device on first use; false when Irrlicht cannot.
  bool Open(int width, int height);
  void MakeCurrent();
  // Removes every scene node.
  void Clear();
  // An animated node of the model in the file at each place; false when the
  // model cannot be read.
  bool AddAnimated(const std::string& file, const std::vector<Place>& places);
  // A lit cube of side 2 at each place, with the colour (0-255) as ambient
  // and diffuse material.
  void AddCubes(const std::vector<Place>& places, int red, int green, int blue);
  // A camera at (0, 0, z) looking along +z and a directional light turned
  // like the engine's (pitch 30, yaw -40), with the scene's ambient light.
  void CameraAndLight(float aspect, float far_value, float z, float ambient);
  // One whole frame: the device's timer, clear, every node animated and
  // drawn, the buffers swapped, and GL through with it.
  void Frame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace benchirr
