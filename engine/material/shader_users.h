// Finding what names a shader: surfaces and terrains name their shaders in
// ShaderSlots (engine/core/shader_slot.h), post-processing passes by plain
// pointer, so a shader that goes away must be taken off them first.
#pragma once

class Shader;

// Clears every ShaderMat that names the shader and passes the news on.
void ForgetShaderUsers(Shader* shader);
