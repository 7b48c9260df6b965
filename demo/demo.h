// The demo: a walled level lit by a torch, three coloured lights and a moving
// light, drawn with five instances of one physically based material shader,
// with mouse look, key toggles, a text panel and screenshots.
//
// Its state lives in the globals below; everything it does to the engine goes
// through the command set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo/fps.h"
#include "toolkit/graphics.h"
#include "toolkit/timer.h"
#include "wrapper/commands.h"
#include "wrapper/startup.h"
#include "wrapper/world/overlay.h"

namespace demo {

using quarvel::Ref;

// ---- Globals -------------------------------------------------------------------

extern int screenWidth, screenHeight, screenHz;
extern float FOV;
extern std::string shaderName;
extern float levelscale;
extern std::string materialFolder;  // set by each program before Main
extern std::string defaultSetName, textureExt;
extern std::string wallSet, floorSet, ceilingSet, pillarSet;
extern float gamma, ambFactor, AttA, AttB;
extern float fogStart, fogRange, fogDensity;
extern int fogColor[3];
extern float wallParams[4], floorParams[4], ceilingParams[4], pillarParams[4], sphereParams[4];
extern int flagDM, flagFG, flagPB, flagTM, flagTL;
extern int wireframe, vsync;
extern float torchBaseRange, redRange, greenRange, blueRange, movingLightRange, torchRange;
extern int screenshotRequest;
extern const char* const onOff[2];
extern const char* const toneMapperNames[7];
extern int texAL, texNM, texRO, texME, texHM, texAO, texEM;
extern toolkit::TimerPtr ticker;
extern int tickPeriod;
extern std::uint32_t lastTick;
extern TFPS renderFPS, logicFPS;
extern toolkit::WindowPtr window;
extern toolkit::CanvasPtr canvas;
extern float flicker;
extern Ref<quarvel::TPivot> playerRoot, playerBody, lightPivot;
extern Ref<quarvel::TCamera> camera;
extern Ref<quarvel::TLight> torch, movingLight;
extern Ref<quarvel::TMesh> sphere, walls, floorMesh, ceiling, pillars;
extern Ref<quarvel::TShader> wallShader, floorShader, ceilingShader, pillarShader, sphereShader;
extern float mouseDX, mouseDY, yawTarget, pitchTarget, yaw, pitch;

// The level: 121 cells, row by row from z = -10 to 10, x from -10 to 10 in
// steps of 2; 1 is a wall.
extern const int kLevelGrid[121];
// The read position in kLevelGrid.
extern int levelReadPos;
int ReadLevelCell();

// ---- Start-up and the frame loop (main_loop.cpp) --------------------------------

// Runs the demo once; the process's exit status (1 when no window, canvas or
// GL context could be made).
int Main();
int RunDemo();
// Logic ticks due at now since lastTick (whole tickPeriods).
int TicksDue(std::uint32_t now, std::uint32_t last, int period);
// True when Escape was pressed since it was last asked or is held now: the
// frame loop ends at the next frame boundary on a tap shorter than a frame.
bool EscapeRequested();
// Torch flicker from the tick count: 0 to 1.
float Flicker(double t);
// The moving light's local position at tick t.
void MovingLightPosition(double t, float& x, float& y, float& z);

// ---- Scene (scene.cpp) ----------------------------------------------------------

int CreatePlayer();
int CreateLights();
int CreateLevel();
int AddMeshToSurface(const Ref<quarvel::TMesh>& source, const Ref<quarvel::TMesh>& target, int r,
                     int g, int b, float alpha);
// n cells per side, 1 to 128; Null (making nothing) outside.
Ref<quarvel::TMesh> CreateGridMesh(int n);

// ---- Materials (materials.cpp) --------------------------------------------------

int LoadShaders();
int LoadTextureSet(const Ref<quarvel::TShader>& shader, const std::string& setName,
                   const float params[4]);
// A map counts as present when it opens for reading and writing (never created
// or truncated by the probe).
bool MapPresent(const std::string& path);

// ---- Input, panel, screenshot (game.cpp) -----------------------------------------

int UpdateGame();
int UpdateInput();
int ResetMouse();
float FovToZoom(float fov);
// The panel's lines: (y, text), top down, drawn at x 0.
std::vector<std::pair<int, std::string>> PanelLines();
void DrawPanel();
// "FOV" + the whole-number field of view + ".png".
std::string ScreenshotName();
// Reads the canvas back and saves it in the working directory; the path, or
// "" when it could not be written.
std::string TakeScreenshot();

}  // namespace demo
