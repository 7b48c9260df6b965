#version 120
// Material shader of the demo: passes the eye-space position, the normal and
// the scaled texture coordinates to the fragment stage.

uniform vec2 texscale;
uniform vec2 texoffset;

varying vec3 vEyePos;
varying vec3 vNormal;
varying vec2 vUV;

void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  vEyePos = eye.xyz;

  // Normals go through the cofactor of the model-view's 3x3 part. It equals
  // det(M) times the inverse transpose, so it stays usable when a scale of 0
  // flattens a mesh (the floor and the ceiling), where the inverse does not
  // exist. The sign follows the determinant so mirrored transforms still give
  // outward normals; the length is normalised per fragment.
  mat3 m = mat3(gl_ModelViewMatrix);
  mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 n = cof * gl_Normal;
  if (dot(m[0], cross(m[1], m[2])) < 0.0) n = -n;
  vNormal = n;

  vUV = gl_MultiTexCoord0.xy * texscale + texoffset;
  gl_Position = ftransform();
}
