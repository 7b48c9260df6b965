// The logic tick, the per-frame toggles, the text panel and the screenshot.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "demo/demo.h"
#include "toolkit/draw2d.h"
#include "toolkit/image_io.h"
#include "toolkit/input.h"
#include "toolkit/runtime.h"

namespace demo {

using namespace quarvel;

float FovToZoom(float fov) {
  return static_cast<float>(1.0 / toolkit::Tan(static_cast<double>(fov) / 2.0));
}

int ResetMouse() {
  toolkit::MoveMouse(screenWidth / 2, screenHeight / 2);
  toolkit::MouseXSpeed();
  toolkit::MouseYSpeed();
  toolkit::MouseZSpeed();
  return 0;
}

int UpdateGame() {
  logicFPS.Update();
  lastTick += static_cast<std::uint32_t>(tickPeriod);

  // Mouse look: the pointer is brought back to the centre every tick; the
  // accumulated movement decays by 0.3 a tick, so a movement keeps turning
  // the view for a few ticks.
  const int mx = toolkit::MouseX();
  const int my = toolkit::MouseY();
  if (mx != 0 || my != 0) {
    mouseDX += static_cast<float>(mx - screenWidth / 2);
    mouseDY += static_cast<float>(my - screenHeight / 2);
    toolkit::MoveMouse(screenWidth / 2, screenHeight / 2);
    mouseDX *= 0.3f;
    mouseDY *= 0.3f;
    yawTarget -= mouseDX;
    pitchTarget += mouseDY;
    yaw = yaw + (yawTarget - yaw);
    pitch = pitch + (pitchTarget - pitch);
    RotateEntity(camera, pitch, 0.0f, 0.0f, 0);
    RotateEntity(playerBody, 0.0f, yaw, 0.0f, 0);
  }

  // Walking along the body's own axes, 0.05 level units a tick.
  const float step = 0.05f * levelscale;
  const int right = toolkit::KeyDown('D') - toolkit::KeyDown('A');
  const int forward = toolkit::KeyDown('W') - toolkit::KeyDown('S');
  MoveEntity(playerBody, static_cast<float>(right) * step, 0.0f,
             static_cast<float>(forward) * step);

  TurnEntity(lightPivot, 0.0f, 0.5f, 0.0f, 0);
  TurnEntity(sphere, 0.0f, -0.1f, 0.0f, 0);
  return 0;
}

int UpdateInput() {
  screenshotRequest = 0;
  if (toolkit::KeyHit(toolkit::VK_TAB) != 0) vsync = 1 - vsync;
  if (toolkit::KeyHit(toolkit::VK_SPACE) != 0) wireframe = 1 - wireframe;
  if (toolkit::KeyHit(toolkit::VK_BACK) != 0) screenshotRequest = 1;

  if (toolkit::KeyHit(toolkit::VK_F1) != 0) flagDM = (flagDM + 1) % 2;
  if (toolkit::KeyHit(toolkit::VK_F1 + 1) != 0) flagFG = (flagFG + 1) % 2;
  if (toolkit::KeyHit(toolkit::VK_F1 + 2) != 0) flagPB = (flagPB + 1) % 2;
  if (toolkit::KeyHit(toolkit::VK_F1 + 3) != 0) flagTM = (flagTM + 1) % 7;
  if (toolkit::KeyHit(toolkit::VK_F1 + 4) != 0) {
    if (FOV == 90.0f) {
      FOV = 115.0f;
    } else if (FOV == 115.0f) {
      FOV = 90.0f;
    }
    CameraZoom(camera, FovToZoom(FOV));
  }

  int* const switches[7] = {&texAL, &texNM, &texRO, &texME, &texHM, &texAO, &texEM};
  for (int i = 0; i < 7; ++i) {
    if (toolkit::KeyHit('1' + i) != 0) *switches[i] = 1 - *switches[i];
  }

  // Button 2 is asked only when button 1 had no hit.
  if (toolkit::MouseHit(toolkit::MOUSE_LEFT) != 0 || toolkit::MouseHit(toolkit::MOUSE_RIGHT) != 0) {
    flagTL = (flagTL + 1) % 2;
  }
  return 0;
}

std::vector<std::pair<int, std::string>> PanelLines() {
  using toolkit::FloatToString;
  using toolkit::IntToString;
  auto on_off = [](int v) { return std::string(onOff[v != 0 ? 1 : 0]); };
  const int tm = flagTM >= 0 && flagTM < 7 ? flagTM : 0;
  return {
      {0, "F1 Simple Depth Map......: " + on_off(flagDM)},
      {15, "F2 Radial Distance Fog...: " + on_off(flagFG)},
      {30, "F3 PBR Shading...........: " + on_off(flagPB)},
      {45, "F4 Tonemapping Model.....: " + std::string(toneMapperNames[tm])},
      {60, "F5 Camera FOV............: " + FloatToString(FOV) + "\u00b0"},
      {75, "MB Torchlight............: " + on_off(flagTL)},
      {100, "1 Albedo Texture........: " + on_off(texAL)},
      {115, "2 Normal Texture........: " + on_off(texNM)},
      {130, "3 Roughness Texture.....: " + on_off(texRO)},
      {145, "4 Metallic Texture......: " + on_off(texME)},
      {160, "5 Height Texture........: " + on_off(texHM)},
      {175, "6 AO Texture............: " + on_off(texAO)},
      {190, "7 Emission Texture......: " + on_off(texEM)},
      {210, "FPS: " + IntToString(renderFPS.FPS) + " (internal: " + IntToString(logicFPS.FPS) +
                ", average: " + IntToString(renderFPS.averagefps) + ")"},
  };
}

void DrawPanel() {
  for (const auto& [y, text] : PanelLines()) toolkit::DrawText(text, 0, y);
}

std::string ScreenshotName() {
  return "FOV" + toolkit::IntToString(static_cast<long long>(FOV)) + ".png";
}

// Called after End2D and before the flip: the back buffer holds the frame
// and the panel (it is undefined after the swap). The file is written under
// a temporary name and renamed into place, so a reader never sees half a file.
std::string TakeScreenshot() {
  // The canvas's context is current already in this single-window program;
  // making it current through SetGraphics would also reset the GL state to 2D.
  if (canvas != nullptr && toolkit::CurrentGraphics() != canvas->Graphics()) {
    toolkit::SetGraphics(canvas->Graphics());
  }
  toolkit::PixmapPtr shot = toolkit::GrabPixmap(0, 0, screenWidth, screenHeight);
  if (shot == nullptr) {
    toolkit::DebugLog("Error: the screenshot could not be read back");
    return "";
  }
  const std::string name = ScreenshotName();
  const std::string temporary = name + ".part";
  if (!toolkit::SavePixmapPNG(*shot, temporary, 0)) {
    std::remove(temporary.c_str());
    toolkit::DebugLog("Error: the screenshot could not be written: " + name);
    return "";
  }
  std::error_code error;
  std::filesystem::rename(temporary, name, error);
  if (error) {
    std::remove(temporary.c_str());
    toolkit::DebugLog("Error: the screenshot could not be written: " + name);
    return "";
  }
  return name;
}

}  // namespace demo
