// A second window: after GraphicsInit on a new context the engine draws a
// scene exactly as it did in the first, with nothing it read from or left in
// the first context (draw caches, limits, the ambient shader's program)
// carried over.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <vector>

#include "engine/material/shader.h"
#include "tests/render/render_fixture.h"

namespace {

const char* kVertex = R"(
void main() { gl_Position = ftransform(); })";

const char* kFragment = R"(
void main() { gl_FragColor = vec4(0.2, 0.9, 0.3, 1.0); })";

// The scene, made afresh in whichever context is current: a lit cube, a
// half-transparent full-bright quad and a cube whose surface has the ambient
// shader. Answers the shader.
Shader* BuildScene() {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::AmbientLight(40, 40, 40);
  Camera* cam = Camera::CreateCamera();
  cam->CameraClsColor(0, 0, 64);
  Light* light = Light::CreateLight(1);
  light->RotateEntity(30, -40, 0);

  Mesh* lit = Mesh::CreateCube();
  lit->PositionEntity(-2, 0, 8);
  lit->RotateEntity(20, 30, 0);
  lit->EntityColor(230, 150, 60, 0);

  Mesh* veil = Mesh::CreateQuad();
  veil->PositionEntity(0, 0.5f, 6);
  veil->ScaleEntity(3, 0.6f, 1);
  veil->EntityColor(255, 255, 255, 0);
  veil->EntityAlpha(0.5f);
  veil->EntityFX(1);

  Shader* shader = Shader::CreateShaderMaterial("second window");
  EXPECT_EQ(shader->CreateShader(kVertex, kShaderVertex), 1) << ShaderObject::last_log;
  EXPECT_EQ(shader->CreateShader(kFragment, kShaderFragment), 1) << ShaderObject::last_log;
  EXPECT_EQ(shader->LinkShader(), 1);
  // Surfaces made from now on take the shader; it stays the ambient shader.
  Global::ambient_shader = shader;
  Mesh* shaded = Mesh::CreateCube();
  shaded->PositionEntity(2, 0, 8);
  shaded->RotateEntity(-20, 40, 0);
  return shader;
}

std::vector<gltest::Rgba> Frame() {
  Global::RenderWorld();
  glFinish();
  std::vector<gltest::Rgba> px;
  for (int y = 4; y < gltest::kHeight; y += 8)
    for (int x = 4; x < gltest::kWidth; x += 8) px.push_back(gltest::ReadPixelTop(x, y));
  return px;
}

GLFWwindow* SecondWindow() {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  return glfwCreateWindow(gltest::kWidth, gltest::kHeight, "second window", nullptr, nullptr);
}

class SecondWindowTest : public gltest::GLTest {};

TEST_F(SecondWindowTest, ASceneDrawsTheSameAfterASecondStartInANewWindow) {
  Global::GraphicsInit();
  Shader* first_shader = BuildScene();
  const std::vector<gltest::Rgba> first = Frame();
  // The picture holds what it should: the ambient shader's program stays in
  // use once the shader has drawn, so the cubes and the veil show its colour
  // over the clear colour.
  int shaded = 0, clear = 0;
  for (const gltest::Rgba& p : first) {
    if (gltest::PixelNear(p, 51, 230, 77, 2)) ++shaded;
    if (gltest::PixelNear(p, 0, 0, 64, 2)) ++clear;
  }
  EXPECT_GT(shaded, 50);
  EXPECT_GT(clear, 50);
  // The world goes; the ambient shader (and its program, current in this
  // context) stays, as it would in a program that opens a second window.
  Global::ClearWorld(1, 0, 1);

  GLFWwindow* second = SecondWindow();
  ASSERT_NE(second, nullptr);
  glfwMakeContextCurrent(second);
  Global::GraphicsInit();
  Shader* second_shader = BuildScene();
  const std::vector<gltest::Rgba> again = Frame();
  ASSERT_EQ(again.size(), first.size());
  int differing = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (!gltest::PixelNear(again[i], first[i].r, first[i].g, first[i].b, 1)) {
      if (++differing <= 5)
        ADD_FAILURE() << "sample " << i << ": " << gltest::ToString(again[i]) << " in the new window, "
                      << gltest::ToString(first[i]) << " in the first";
    }
  }
  EXPECT_EQ(differing, 0);

  Global::ClearWorld(1, 0, 1);
  Global::ambient_shader = nullptr;
  second_shader->FreeShader();
  glfwMakeContextCurrent(nullptr);
  glfwDestroyWindow(second);
  ASSERT_TRUE(gltest::EnsureContext());
  first_shader->FreeShader();
  Global::GraphicsInit();
}

}  // namespace
