// A GL program that leaks on purpose, run by leak_check_test: it opens the
// tests' hidden window, compiles a shader and draws with it, so that the GL
// driver is loaded, compiles code and starts its threads as in every GL
// test, and prints "drawn". Given "leak", it then loses one block of 4242
// bytes. The leak check at exit decides the exit status.
#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/gl_harness.h"

namespace {

// The block is made and forgotten in a thread that ends before main goes
// on, so no stale copy of its address stays in a register or on a stack that
// the leak check scans.
__attribute__((noinline)) void PlantLeak() {
  std::thread([] {
    char* block = new char[4242];
    std::memset(block, 1, 4242);
    asm volatile("" : : "r"(block) : "memory");  // keeps the allocation
  }).join();
}

GLuint Stage(GLenum kind, const char* text) {
  const GLuint stage = glCreateShader(kind);
  glShaderSource(stage, 1, &text, nullptr);
  glCompileShader(stage);
  return stage;
}

bool DrawWithShader() {
  const GLuint program = glCreateProgram();
  glAttachShader(program, Stage(GL_VERTEX_SHADER, "void main() { gl_Position = ftransform(); }\n"));
  glAttachShader(program, Stage(GL_FRAGMENT_SHADER,
                                "uniform vec3 tint;\n"
                                "void main() { gl_FragColor = vec4(tint, 1.0); }\n"));
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return false;
  glUseProgram(program);
  glUniform3f(glGetUniformLocation(program, "tint"), 0.0f, 1.0f, 0.0f);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(3.0f, -1.0f);
  glVertex2f(-1.0f, 3.0f);
  glEnd();
  glFinish();
  glUseProgram(0);
  return gltest::PixelNear(gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2), 0, 255, 0, 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gltest::EnsureContext()) {
    std::fprintf(stderr, "no GL context\n");
    return 1;
  }
  if (!DrawWithShader()) {
    std::fprintf(stderr, "the shader did not draw\n");
    return 1;
  }
  std::printf("drawn\n");
  std::fflush(stdout);
  if (argc > 1 && std::string(argv[1]) == "leak") PlantLeak();
  return 0;
}
