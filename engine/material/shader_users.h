// Finding what names a shader: surfaces of meshes (and the shared sprite
// mesh) hold shaders by plain pointer, so a shader that goes away must be
// taken off them first.
#pragma once

class Shader;

// Clears every ShaderMat in the scene that names the shader.
void ForgetShaderUsers(Shader* shader);
