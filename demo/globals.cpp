// The demo's state, with its starting values.
#include "demo/demo.h"

namespace demo {

int screenWidth = 1920, screenHeight = 1080, screenHz = 60;
float FOV = 115.0f;
std::string shaderName = "shader";
// The size of one level unit: walking moves 0.05 of it a tick (6.4), and InitLazyGlobals puts the
// fog at 4 and 10 units (512 and 1280).
float levelscale = 128.0f;
std::string materialFolder = "test.emissive";
std::string defaultSetName = "test", textureExt = "tga";
// These stay empty until InitLazyGlobals gives all four the default set name.
std::string wallSet, floorSet, ceilingSet, pillarSet;
float gamma = 1.0f, ambFactor = 1.0f, AttA = 5.0f, AttB = 5.0f;
float fogStart = 0.0f, fogRange = 0.0f, fogDensity = 0.25f;
int fogColor[3] = {0, 0, 0};
float wallParams[4], floorParams[4], ceilingParams[4], pillarParams[4], sphereParams[4];
// flagTM 5 picks "Uncharted2" in toneMapperNames, and F4 cycles it through all seven.
int flagDM = 0, flagFG = 1, flagPB = 1, flagTM = 5, flagTL = 0;
int wireframe = 0, vsync = 1;
float torchBaseRange = 10.0f, redRange = 4.0f, greenRange = 4.0f, blueRange = 4.0f;
// Frame sets torchRange again every frame from torchBaseRange: 10 with the torch on, 5 with it
// off.
float movingLightRange = 8.0f, torchRange = 0.0f;
int screenshotRequest = 0;
const char* const onOff[2] = {"off", "on"};
const char* const toneMapperNames[7] = {"none", "Filmic",     "Simple", "Exposure",
                                        "PBR",  "Uncharted2", "S-Curve"};
// The switches are off here, and RunDemo turns all seven on just before the frame loop.
int texAL = 0, texNM = 0, texRO = 0, texME = 0, texHM = 0, texAO = 0, texEM = 0;
toolkit::TimerPtr ticker;
// InitLazyGlobals replaces this with 1000 / screenHz, which integer division makes 16 at 60 Hz, or
// 62.5 ticks a second.
int tickPeriod = 16;
std::uint32_t lastTick = 0;
TFPS renderFPS, logicFPS;
toolkit::WindowPtr window;
toolkit::CanvasPtr canvas;
float flicker = 0.0f;
Ref<quarvel::TPivot> playerRoot, playerBody, lightPivot;
Ref<quarvel::TCamera> camera;
Ref<quarvel::TLight> torch, movingLight;
Ref<quarvel::TMesh> sphere, walls, floorMesh, ceiling, pillars;
Ref<quarvel::TShader> wallShader, floorShader, ceilingShader, pillarShader, sphereShader;
float mouseDX = 0.0f, mouseDY = 0.0f, yawTarget = 0.0f, pitchTarget = 0.0f, yaw = 0.0f,
      pitch = 0.0f;

// clang-format off
const int kLevelGrid[121] = {
    1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1,
    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1,
    1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1,
    1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1,
    1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1,
    1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
    1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1,
    1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};
// clang-format on
int levelReadPos = 0;

// Each call returns the next cell and advances; outside the grid it returns 0, no wall, and leaves
// the position unchanged.
int ReadLevelCell() {
  if (levelReadPos < 0 || levelReadPos >= 121) return 0;
  return kLevelGrid[levelReadPos++];
}

}  // namespace demo
