// The demo's material shader (data/shader) drawn through the engine: lit
// pixels agree with the same BRDF evaluated on the CPU, also with the light at
// the eye and at grazing angles, where no pixel may turn black; and every map
// and feature switch changes the picture drawn with the generated material set.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/api/flat_fixture.h"
#include "tests/support/black_holes.h"

namespace {

const std::string kShaderDir = std::string(LB_SOURCE_DIR) + "/data/shader/";
const std::string kMaterialDir = std::string(LB_PROGRAM_DIR) + "/data/textures/test.emissive/";

constexpr float kPi = 3.14159265f;

struct V3 {
  float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Normalize(V3 a) { return a * (1.0f / Length(a)); }

// The values the shader reads for the CPU reference.
struct Surface {
  V3 albedo;
  float roughness, metallic;
};
struct PointLight {
  V3 pos;
  float range;  // radius x levelscale, world units
  float att_a, att_b;
  V3 spot_axis{0, 0, 0};  // a spot's direction, unit length
  float spot_cos = -2;    // a spot's cut-off cosine; below -1 no spot
};

// The spot cone's rise over the inner quarter of the cosine range.
float SpotFactor(float cos_angle, float edge) {
  float inner = edge + (1 - edge) * 0.25f;
  if (inner <= edge) return cos_angle >= edge ? 1.0f : 0.0f;
  float t = std::clamp((cos_angle - edge) / (inner - edge), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Physically based shading of the shader for one point light or spot, no
// ambient, no fog, tone mapper "none", gamma 1.
V3 ShadeOnCpu(const Surface& s, V3 p, V3 n, V3 eye, const PointLight& light) {
  V3 v = Normalize(eye - p);
  V3 to_light = light.pos - p;
  float ld = Length(to_light);
  V3 l = to_light * (1.0f / ld);
  float x = ld / light.range, x2 = x * x;
  float window = std::clamp(1.0f - x2 * x2, 0.0f, 1.0f);
  float att = window * window / (1.0f + light.att_a * x + light.att_b * x2);
  if (light.spot_cos >= -1) att *= SpotFactor(Dot(-l, light.spot_axis), light.spot_cos);
  float ndotl = Dot(n, l);
  if (ndotl <= 0 || att <= 0) return {0, 0, 0};
  float r = std::clamp(s.roughness, 0.04f, 1.0f);
  float alpha = r * r, a2 = alpha * alpha;
  V3 h = Normalize(l + v);
  float ndoth = std::clamp(Dot(n, h), 0.0f, 1.0f), vdoth = std::clamp(Dot(v, h), 0.0f, 1.0f);
  float ndotv = std::max(Dot(n, v), 1e-4f);
  float d = ndoth * ndoth * (a2 - 1) + 1;
  float dist = a2 / (kPi * d * d);
  float gv = ndotl * std::sqrt(ndotv * ndotv * (1 - a2) + a2);
  float gl = ndotv * std::sqrt(ndotl * ndotl * (1 - a2) + a2);
  float vis = 0.5f / std::max(gv + gl, 1e-6f);
  auto channel = [&](float albedo) {
    float f0 = 0.04f + (albedo - 0.04f) * s.metallic;
    float f = f0 + (1 - f0) * std::pow(1 - vdoth, 5.0f);
    float kd = (1 - f) * (1 - s.metallic);
    float brdf = kd * albedo / kPi + dist * vis * f;
    return std::clamp(kPi * brdf * att * ndotl, 0.0f, 1.0f);
  };
  return {channel(s.albedo.x), channel(s.albedo.y), channel(s.albedo.z)};
}

// Solid maps of a test material, 0-255.
struct Material {
  const char* name;
  int albedo[3];
  int roughness, metallic;
  Surface surface() const {
    return {{albedo[0] / 255.0f, albedo[1] / 255.0f, albedo[2] / 255.0f}, roughness / 255.0f,
            metallic / 255.0f};
  }
};
const Material kMaterials[] = {
    {"rough dielectric", {200, 150, 100}, 204, 0},
    {"smooth dielectric", {180, 180, 180}, 77, 0},
    {"half metal", {220, 160, 60}, 128, 128},
};

// Made textures are not in the loaded-texture list, so the test frees them.
std::vector<Texture*> made_textures;

Texture* SolidTexture(int r, int g, int b) {
  Texture* tex = qvCreateTexture(4, 4, 1, 1);
  made_textures.push_back(tex);
  std::vector<unsigned char> px(4 * 4 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<unsigned char>(r);
    px[i + 1] = static_cast<unsigned char>(g);
    px[i + 2] = static_cast<unsigned char>(b);
    px[i + 3] = 255;
  }
  qvBufferToTex(tex, px.data(), 0);
  return tex;
}

// The uniforms the demo binds, with values for a plain lit test scene.
struct Uniforms {
  int tex[7] = {1, 1, 1, 1, 1, 1, 1};  // texAL .. texEM
  int is_metal = 1;
  int flag_dm = 0, flag_fg = 0, flag_pb = 1, flag_tm = 0, flag_tl = 0;
  float radius[5] = {1, 0, 0, 0, 0};
  float levelscale = 20, att_a = 1, att_b = 0.5f, flicker = 0, amb_factor = 0, gamma = 1;
  float fov = 90, fog_start = 4, fog_range = 10, fog_density = 0.25f;

  void Bind(Shader* shader) {
    static const char* kSwitches[7] = {"texAL", "texNM", "texRO", "texME",
                                       "texHM", "texAO", "texEM"};
    for (int i = 0; i < 7; ++i) qvUseInteger(shader, kSwitches[i], &tex[i]);
    qvUseInteger(shader, "isMetal", &is_metal);
    qvUseInteger(shader, "flagDM", &flag_dm);
    qvUseInteger(shader, "flagFG", &flag_fg);
    qvUseInteger(shader, "flagPB", &flag_pb);
    qvUseInteger(shader, "flagTM", &flag_tm);
    qvUseInteger(shader, "flagTL", &flag_tl);
    for (int i = 0; i < 5; ++i) {
      std::string name = "lightradius[" + std::to_string(i) + "].Float";
      qvUseFloat(shader, name.c_str(), &radius[i]);
    }
    qvUseFloat(shader, "levelscale", &levelscale);
    qvUseFloat(shader, "AttA", &att_a);
    qvUseFloat(shader, "AttB", &att_b);
    qvUseFloat(shader, "flicker", &flicker);
    qvUseFloat(shader, "ambFactor", &amb_factor);
    qvUseFloat(shader, "gamma", &gamma);
    qvUseFloat(shader, "FOV", &fov);
    qvUseFloat(shader, "fogStart", &fog_start);
    qvUseFloat(shader, "fogRange", &fog_range);
    qvUseFloat(shader, "fogDensity", &fog_density);
    qvSetFloat2(shader, "texscale", 1, 1);
    qvSetFloat2(shader, "texoffset", 0, 0);
    qvSetFloat3(shader, "fogColor", 8 / 255.0f, 12 / 255.0f, 20 / 255.0f);
  }
};

class DemoShaderTest : public flattest::StartedEngineTest {
 protected:
  void SetUp() override {
    flattest::StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    camera_ = qvCreateCamera(nullptr);
    qvCameraClsColor(camera_, 0, 0, 0);
    qvCameraRange(camera_, 0.1f, 1000.0f);
    qvAmbientLight(0, 0, 0);
    shader_ = qvLoadShader("", (kShaderDir + "shader.vert").c_str(),
                           (kShaderDir + "shader.frag").c_str());
    ASSERT_NE(shader_, nullptr);
    ASSERT_NE(qvGetShaderProgram(shader_), 0) << "the demo shader must compile and link";
  }

  // A 6 x 6 quad facing the camera at z = 10.
  Mesh* FacingQuad() {
    Mesh* quad = qvCreateQuad(nullptr);
    qvScaleEntity(quad, 3, 3, 1, 0);
    qvPositionEntity(quad, 0, 0, 10, 0);
    return quad;
  }

  void TearDown() override {
    for (Texture* tex : made_textures) qvFreeTexture(tex);
    made_textures.clear();
    flattest::StartedEngineTest::TearDown();
  }

  // Binds the solid maps of a material; the geometric normal and no parallax,
  // so the CPU reference shades the same surface in place.
  void BindSolidMaterial(const Material& m) {
    qvShaderTexture(shader_, SolidTexture(m.albedo[0], m.albedo[1], m.albedo[2]), "colorMap", 0);
    qvShaderTexture(shader_, SolidTexture(128, 128, 255), "normalMap", 1);
    qvShaderTexture(shader_, SolidTexture(m.roughness, m.roughness, m.roughness), "roughnessMap", 2);
    qvShaderTexture(shader_, SolidTexture(m.metallic, m.metallic, m.metallic), "metallicMap", 3);
    qvShaderTexture(shader_, SolidTexture(128, 128, 128), "heightMap", 4);
    qvShaderTexture(shader_, SolidTexture(255, 255, 255), "aoMap", 5);
    qvShaderTexture(shader_, SolidTexture(0, 0, 0), "emissionMap", 6);
    uniforms_.tex[1] = 0;  // the geometric normal: 8-bit normal texels tilt it slightly
    uniforms_.tex[4] = 0;  // no parallax: the CPU reference samples in place
    uniforms_.Bind(shader_);
  }

  // The window pixel that shows the point p of the plane through p with
  // normal n (the camera at the origin looking along +z), and the point of
  // that plane seen through the pixel's centre.
  gltest::Rgba PixelAt(V3 p, V3 n, V3* centre) {
    qvCameraProject(camera_, 0, 0, 1);
    float cx = qvProjectedX(), cy = qvProjectedY();
    qvCameraProject(camera_, 1, 1, 1);
    float sx = qvProjectedX() - cx, sy = qvProjectedY() - cy;  // pixels per unit at depth 1
    qvCameraProject(camera_, p.x, p.y, p.z);
    int ix = static_cast<int>(std::floor(qvProjectedX()));
    int iy = static_cast<int>(std::floor(qvProjectedY()));
    V3 ray{(ix + 0.5f - cx) / sx, (iy + 0.5f - cy) / sy, 1.0f};
    *centre = ray * (Dot(p, n) / Dot(ray, n));
    return gltest::ReadPixelTop(ix, iy);
  }

  Camera* camera_ = nullptr;
  Shader* shader_ = nullptr;
  Uniforms uniforms_;
};

TEST_F(DemoShaderTest, PhysicallyBasedPixelsMatchTheBrdfOnTheCpu) {
  const V3 eye{0, 0, 0};
  const PointLight light{{1.0f, 1.5f, 6.0f}, 20.0f, 1.0f, 0.5f};
  const V3 points[] = {{0, 0, 10}, {1.2f, 0.8f, 10}, {-1.5f, -1.0f, 10}, {2.0f, -1.8f, 10}};

  for (const Material& c : kMaterials) {
    SCOPED_TRACE(c.name);
    Mesh* quad = FacingQuad();
    BindSolidMaterial(c);
    qvShadeEntity(quad, shader_);

    Light* l = qvCreateLight(2, nullptr);
    qvLightColor(l, 255, 255, 255);
    qvPositionEntity(l, light.pos.x, light.pos.y, light.pos.z, 0);
    qvRenderWorld();

    const Surface s = c.surface();
    for (V3 p : points) {
      SCOPED_TRACE("at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
      V3 centre;
      gltest::Rgba got = PixelAt(p, {0, 0, -1}, &centre);
      V3 want = ShadeOnCpu(s, centre, {0, 0, -1}, eye, light);
      EXPECT_PIXEL_NEAR(got, std::lround(want.x * 255), std::lround(want.y * 255),
                        std::lround(want.z * 255), 3);
    }
    qvFreeEntity(l);
    qvFreeEntity(quad);
  }
}

// Reads the whole frame as RGB bytes.
std::vector<unsigned char> Frame() {
  std::vector<unsigned char> px(gltest::kWidth * gltest::kHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, gltest::kWidth, gltest::kHeight, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// Share of pixels whose channels differ by more than 8 levels.
double Changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    for (int k = 0; k < 3; ++k)
      if (std::abs(a[i + k] - b[i + k]) > 8) {
        ++n;
        break;
      }
  return static_cast<double>(n) / (a.size() / 3);
}

// A light at the eye (the demo's torch is a spot on the camera) gives l = v,
// so h = v and rounding takes v.h a little over 1; light and view at grazing
// angles take the cosines towards 0. The wall fills the frame (its far end
// lies beyond the light's range), so every edge between bright and dark in
// the picture would be a fault: none may show as a black hole, and sampled
// pixels match the BRDF on the CPU.
TEST_F(DemoShaderTest, LightAtTheEyeAndAtGrazingAnglesLeavesNoBlackHoles) {
  struct Geometry {
    const char* name;
    float yaw;    // the wall's turn about the vertical axis; 0 faces the camera
    bool at_eye;  // a spot on the camera, else a point light mirrored into the eye
  };
  const Geometry geometries[] = {
      {"spot at the eye, wall facing it", 0, true},
      {"spot at the eye, wall at 70 degrees", 70, true},
      {"point light mirrored into the eye, wall at 75 degrees", 75, false},
  };
  // Sample pixels as view directions (x, y at depth 1): the wall's centre,
  // the pixel beside it, and points around.
  const float rays[][2] = {{0, 0}, {0.004f, 0.003f}, {0.15f, 0.1f}, {-0.2f, -0.15f},
                           {0.08f, -0.25f}, {-0.22f, 0.2f}};
  const V3 eye{0, 0, 0}, centre_of_wall{0, 0, 10};

  for (const Geometry& g : geometries) {
    for (const Material& m : kMaterials) {
      SCOPED_TRACE(std::string(g.name) + ", " + m.name);
      Mesh* wall = FacingQuad();
      qvScaleEntity(wall, 100, 100, 1, 0);
      qvRotateEntity(wall, 0, g.yaw, 0, 0);
      BindSolidMaterial(m);
      qvShadeEntity(wall, shader_);
      qvTFormNormal(0, 0, -1, wall, nullptr);
      V3 n{qvTFormedX(), qvTFormedY(), qvTFormedZ()};
      if (Dot(n, eye - centre_of_wall) < 0) n = -n;

      PointLight light{{0, 0, 0}, 20.0f, 1.0f, 0.5f};
      Light* l = nullptr;
      if (g.at_eye) {
        l = qvCreateLight(3, camera_);  // the engine's default cone: a 45-degree cut-off
        light.spot_axis = {0, 0, 1};
        light.spot_cos = std::cos(45.0f * kPi / 180.0f);
      } else {
        V3 v = Normalize(eye - centre_of_wall);
        V3 mirrored = n * (2 * Dot(n, v)) - v;
        light.pos = centre_of_wall + mirrored * 5.0f;
        l = qvCreateLight(2, nullptr);
        qvPositionEntity(l, light.pos.x, light.pos.y, light.pos.z, 0);
      }
      qvLightColor(l, 255, 255, 255);
      qvRenderWorld();

      const std::vector<unsigned char> frame = Frame();
      const blackholes::Count holes = blackholes::Measure(frame.data(), gltest::kWidth, gltest::kHeight);
      EXPECT_GT(holes.bright, gltest::kWidth * gltest::kHeight / 60) << "the wall must be lit";
      EXPECT_EQ(holes.holes, 0) << blackholes::Describe(holes);

      const Surface s = m.surface();
      for (const auto& r : rays) {
        SCOPED_TRACE("towards (" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ")");
        V3 ray{r[0], r[1], 1};
        const float t = Dot(centre_of_wall, n) / Dot(ray, n);
        ASSERT_GT(t, 0.0f) << "the ray misses the wall";
        V3 p = ray * t;
        V3 centre;
        gltest::Rgba got = PixelAt(p, n, &centre);
        V3 want = ShadeOnCpu(s, centre, n, eye, light);
        EXPECT_PIXEL_NEAR(got, std::lround(want.x * 255), std::lround(want.y * 255),
                          std::lround(want.z * 255), 3);
      }
      qvFreeEntity(l);
      qvFreeEntity(wall);
    }
  }
}

// A mesh made without normals (all zero) is shaded with its faces' own
// normals: a flat wall looks as it does with its true normals.
TEST_F(DemoShaderTest, AMeshWithoutNormalsIsShadedWithItsFacesNormals) {
  Mesh* quad = FacingQuad();
  BindSolidMaterial(kMaterials[1]);
  qvShadeEntity(quad, shader_);
  Light* l = qvCreateLight(2, nullptr);
  qvLightColor(l, 255, 255, 255);
  qvPositionEntity(l, 1.0f, 1.5f, 6.0f, 0);
  qvRenderWorld();
  const std::vector<unsigned char> with_normals = Frame();
  ASSERT_GT(blackholes::Measure(with_normals.data(), gltest::kWidth, gltest::kHeight).bright,
            gltest::kWidth * gltest::kHeight / 10);

  ::Surface* surface = qvGetSurface(quad, 1);
  ASSERT_NE(surface, nullptr);
  for (int i = 0; i < qvCountVertices(surface); ++i) qvVertexNormal(surface, i, 0, 0, 0);
  qvRenderWorld();
  EXPECT_LT(Changed(with_normals, Frame()), 0.001);
  qvFreeEntity(l);
}

TEST_F(DemoShaderTest, EveryMapAndFeatureSwitchChangesThePicture) {
  static const char* kSuffix[7] = {".", "_Normal.", "_Roughness.", "_Metallic.",
                                   "_Height.", "_Ambient_Occlusion.", "_Emissive."};
  static const char* kSampler[7] = {"colorMap", "normalMap", "roughnessMap", "metallicMap",
                                    "heightMap", "aoMap", "emissionMap"};
  for (int i = 0; i < 7; ++i) {
    std::string path = kMaterialDir + "test" + kSuffix[i] + "tga";
    Texture* tex = qvLoadTexture(path.c_str(), 2, nullptr);
    ASSERT_NE(tex, nullptr) << path;
    qvShaderTexture(shader_, tex, kSampler[i], i);
  }
  // A wall seen at an angle, a spot-free point light close to it, some ambient.
  Mesh* quad = FacingQuad();
  qvScaleEntity(quad, 6, 6, 1, 0);
  qvRotateEntity(quad, 0, 50, 0, 0);
  qvPositionEntity(quad, 0, 0, 9, 0);
  uniforms_.radius[0] = 1;
  uniforms_.levelscale = 30;
  uniforms_.amb_factor = 1;
  uniforms_.fog_start = 2;
  uniforms_.fog_range = 10;
  uniforms_.Bind(shader_);
  qvShadeEntity(quad, shader_);
  qvAmbientLight(40, 40, 40);
  Light* l = qvCreateLight(2, nullptr);
  qvLightColor(l, 255, 240, 220);
  qvPositionEntity(l, -1, 1, 5, 0);

  qvRenderWorld();
  const std::vector<unsigned char> base = Frame();
  qvRenderWorld();
  ASSERT_LT(Changed(base, Frame()), 0.001) << "the same frame drawn twice must not differ";

  auto expect_change = [&](const char* what, int* value, int changed) {
    int saved = *value;
    *value = changed;
    qvRenderWorld();
    EXPECT_GT(Changed(base, Frame()), 0.003) << what << " = " << changed;
    *value = saved;
  };
  static const char* kSwitch[7] = {"texAL", "texNM", "texRO", "texME", "texHM", "texAO", "texEM"};
  for (int i = 0; i < 7; ++i) expect_change(kSwitch[i], &uniforms_.tex[i], 0);
  expect_change("flagDM", &uniforms_.flag_dm, 1);
  expect_change("flagFG", &uniforms_.flag_fg, 1);
  expect_change("flagPB", &uniforms_.flag_pb, 0);
  for (int tm = 1; tm <= 6; ++tm) expect_change("flagTM", &uniforms_.flag_tm, tm);
  qvFreeEntity(l);
}

}  // namespace
