/*
 * Wraps an Irrlicht OpenGL device behind a pointer to Impl, so Irrlicht's and GLX's headers are
 * seen only here. Open makes the device once and copies the X display, GLX context and window that
 * Irrlicht exposes. Every other method first makes that context current and then works through the
 * device's scene manager. These methods use the device without checking it, so Open must have
 * succeeded first. Clear, AddAnimated, AddCubes and CameraAndLight fill the scene, and Frame draws
 * it.
 */
#include "bench/irrlicht_side.h"

// Irrlicht before Xlib: Xlib's macros (None, Bool ...) break its headers.
#include <irrlicht.h>
// clang-format off
#include <GL/glx.h>
// clang-format on

namespace benchirr {

// device stays null until Open succeeds. The three GLX handles are filled from the driver's
// exposed data right after it.
struct Device::Impl {
  irr::IrrlichtDevice* device = nullptr;
  Display* display = nullptr;
  GLXContext context = nullptr;
  GLXDrawable window = 0;
};

Device::Device() : impl_(std::make_unique<Impl>()) {}

Device::~Device() = default;  // the device lives until the process ends

bool Device::Open(int width, int height) {
  // A second call returns true at once. The width and height given then are ignored, and the first
  // window stays.
  if (impl_->device != nullptr) return true;
  irr::SIrrlichtCreationParameters p;
  p.DriverType = irr::video::EDT_OPENGL;
  p.WindowSize = irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(width), static_cast<irr::u32>(height));
  p.Bits = 24;
  p.ZBufferBits = 24;
  p.LoggingLevel = irr::ELL_NONE;
  impl_->device = irr::createDeviceEx(p);
  if (impl_->device == nullptr) return false;
  // The OpenGL driver's exposed data holds the X11 handles. They are kept so that MakeCurrent can
  // switch back after another context, such as the engine's, was current.
  const irr::video::SExposedVideoData& v = impl_->device->getVideoDriver()->getExposedVideoData();
  impl_->display = static_cast<Display*>(v.OpenGLLinux.X11Display);
  impl_->context = static_cast<GLXContext>(v.OpenGLLinux.X11Context);
  impl_->window = static_cast<GLXDrawable>(v.OpenGLLinux.X11Window);
  return true;
}

void Device::MakeCurrent() { glXMakeCurrent(impl_->display, impl_->window, impl_->context); }

void Device::Clear() {
  MakeCurrent();
  impl_->device->getSceneManager()->clear();
}

bool Device::AddAnimated(const std::string& file, const std::vector<Place>& places) {
  MakeCurrent();
  irr::scene::ISceneManager* smgr = impl_->device->getSceneManager();
  // On a null mesh the function returns before the loop, so no node is added for any place.
  irr::scene::IAnimatedMesh* mesh = smgr->getMesh(file.c_str());
  if (mesh == nullptr) return false;
  for (const Place& at : places) {
    irr::scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
    node->setPosition(irr::core::vector3df(at.x, at.y, at.z));
    // Rotation is in degrees, about y only. Each node gets its own animation speed from its place.
    node->setRotation(irr::core::vector3df(0, at.yaw, 0));
    node->setAnimationSpeed(at.speed);
  }
  return true;
}

void Device::AddCubes(const std::vector<Place>& places, int red, int green, int blue) {
  MakeCurrent();
  irr::scene::ISceneManager* smgr = impl_->device->getSceneManager();
  // Alpha is fixed at 255, and each channel is passed as given.
  const irr::video::SColor color(255, static_cast<irr::u32>(red), static_cast<irr::u32>(green),
                                 static_cast<irr::u32>(blue));
  for (const Place& at : places) {
    irr::scene::IMeshSceneNode* cube =
        smgr->addCubeSceneNode(2.0f, nullptr, -1, irr::core::vector3df(at.x, at.y, at.z));
    irr::video::SMaterial& m = cube->getMaterial(0);
    m.Lighting = true;
    // ECM_NONE keeps vertex colours from replacing the material. Ambient and diffuse both carry
    // the colour, so the cube shows it under both the ambient and the directional light.
    m.ColorMaterial = irr::video::ECM_NONE;
    m.AmbientColor = color;
    m.DiffuseColor = color;
  }
}

void Device::CameraAndLight(float aspect, float far_value, float z, float ambient) {
  MakeCurrent();
  irr::scene::ISceneManager* smgr = impl_->device->getSceneManager();
  smgr->setAmbientLight(irr::video::SColorf(ambient, ambient, ambient));
  // The target lies 1000 units further along +z from the camera's position, which fixes the view
  // direction.
  irr::scene::ICameraSceneNode* cam =
      smgr->addCameraSceneNode(nullptr, irr::core::vector3df(0, 0, z), irr::core::vector3df(0, 0, z + 1000.0f));
  cam->setNearValue(1.0f);
  cam->setFarValue(far_value);
  cam->setAspectRatio(aspect);
  irr::scene::ILightSceneNode* light = smgr->addLightSceneNode();
  light->getLightData().Type = irr::video::ELT_DIRECTIONAL;
  // A directional light takes its direction from the node's rotation.
  light->setRotation(irr::core::vector3df(30, -40, 0));
}

void Device::Frame() {
  MakeCurrent();
  // run() handles the device's window events and advances its timer, which animated nodes read
  // when drawn.
  impl_->device->run();
  irr::video::IVideoDriver* driver = impl_->device->getVideoDriver();
  // Clears the back buffer and z-buffer to opaque black.
  driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
  impl_->device->getSceneManager()->drawAll();
  driver->endScene();
  // Waits until GL has finished the frame, so a timed call to Frame covers the GPU work too.
  glFinish();
}

}  // namespace benchirr
