// The five material programs and their seven-map texture sets.
#include "demo/demo.h"
#include "toolkit/stream.h"

namespace demo {

using namespace quarvel;

// True when OpenFile gives a stream for the path; the stream is closed at once, so this only tests
// that the file opens.
bool MapPresent(const std::string& path) {
  toolkit::StreamPtr probe = toolkit::OpenFile(path);
  if (probe == nullptr) return false;
  probe->Close();
  return true;
}

namespace {

struct MapSlot {
  const char* suffix;
  const char* switch_name;
  int* switch_value;
  const char* sampler;
};

// The index of each entry is the texture unit its sampler gets. With a set named stone and
// textureExt png, the first two paths would end in stone.png and stone_Normal.png.
const MapSlot kMaps[7] = {
    {".", "texAL", &texAL, "colorMap"},
    {"_Normal.", "texNM", &texNM, "normalMap"},
    {"_Roughness.", "texRO", &texRO, "roughnessMap"},
    {"_Metallic.", "texME", &texME, "metallicMap"},
    {"_Height.", "texHM", &texHM, "heightMap"},
    {"_Ambient_Occlusion.", "texAO", &texAO, "aoMap"},
    {"_Emissive.", "texEM", &texEM, "emissionMap"},
};

}  // namespace

int LoadTextureSet(const Ref<TShader>& shader, const std::string& setName, const float params[4]) {
  std::string paths[7];
  for (int i = 0; i < 7; ++i) {
    // Every switch is cleared before the probes, since these globals are shared by all five
    // programs and would otherwise keep a 1 left by the previous set.
    paths[i] = "./data/textures/" + materialFolder + "/" + setName + kMaps[i].suffix + textureExt;
    *kMaps[i].switch_value = 0;
  }
  bool present[7];
  for (int i = 0; i < 7; ++i) {
    present[i] = MapPresent(paths[i]);
    if (present[i]) {
      *kMaps[i].switch_value = 1;
      UseInteger(shader, kMaps[i].switch_name, kMaps[i].switch_value);
    }
  }
  for (int i = 0; i < 7; ++i) {
    // An absent map still gets a small created texture, so each of units 0 to 6 holds a texture.
    auto texture = present[i] ? LoadTexture(paths[i], 2) : CreateTexture(32, 32, 9, 1);
    ShaderTexture(shader, texture, kMaps[i].sampler, i);
  }

  // The first two params scale, doubled, and the last two offset: params {1, 0.5, 0, 0} give
  // texscale (2, 1).
  SetFloat2(shader, "texscale", params[0] * 2.0f, params[1] * 2.0f);
  SetFloat2(shader, "texoffset", params[2], params[3]);
  SetFloat3(shader, "fogColor", static_cast<float>(fogColor[0]) / 255.0f,
            static_cast<float>(fogColor[1]) / 255.0f, static_cast<float>(fogColor[2]) / 255.0f);
  SetFloat(shader, "levelscale", levelscale);
  SetFloat(shader, "gamma", gamma);
  // Read after the probes, so isMetal is 1 only when this set's metallic map exists.
  SetInteger(shader, "isMetal", texME);

  UseFloat(shader, "lightradius[0].Float", &torchRange);
  UseFloat(shader, "lightradius[1].Float", &redRange);
  UseFloat(shader, "lightradius[2].Float", &greenRange);
  UseFloat(shader, "lightradius[3].Float", &blueRange);
  UseFloat(shader, "lightradius[4].Float", &movingLightRange);
  UseFloat(shader, "flicker", &flicker);
  UseFloat(shader, "fogStart", &fogStart);
  UseFloat(shader, "fogRange", &fogRange);
  UseFloat(shader, "fogDensity", &fogDensity);
  UseFloat(shader, "ambFactor", &ambFactor);
  UseFloat(shader, "AttA", &AttA);
  UseFloat(shader, "AttB", &AttB);
  UseFloat(shader, "FOV", &FOV);

  UseInteger(shader, "flagDM", &flagDM);
  UseInteger(shader, "flagFG", &flagFG);
  UseInteger(shader, "flagPB", &flagPB);
  UseInteger(shader, "flagTM", &flagTM);
  UseInteger(shader, "flagTL", &flagTL);
  return 0;
}

// All five programs share one vertex and fragment pair named by shaderName; they differ only in
// texture set and params, and the sphere reuses the floor set with its own params.
int LoadShaders() {
  const std::string vert = "./data/shader/" + shaderName + ".vert";
  const std::string frag = "./data/shader/" + shaderName + ".frag";
  struct Program {
    Ref<TShader>* shader;
    const std::string* set;
    const float* params;
  };
  const Program programs[5] = {
      {&wallShader, &wallSet, wallParams},       {&floorShader, &floorSet, floorParams},
      {&ceilingShader, &ceilingSet, ceilingParams}, {&pillarShader, &pillarSet, pillarParams},
      {&sphereShader, &floorSet, sphereParams},
  };
  for (const Program& p : programs) {
    *p.shader = LoadShader("", vert, frag);
    LoadTextureSet(*p.shader, *p.set, p.params);
  }
  return 0;
}

}  // namespace demo
