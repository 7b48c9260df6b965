#version 120
// Material shader of the demo: seven maps, five lights (0 torch, 1-3 the
// coloured point lights, 4 the moving light), physically based or plain
// shading, radial fog, tone mapping and a depth view.

uniform sampler2D colorMap;      // unit 0
uniform sampler2D normalMap;     // unit 1
uniform sampler2D roughnessMap;  // unit 2
uniform sampler2D metallicMap;   // unit 3
uniform sampler2D heightMap;     // unit 4
uniform sampler2D aoMap;         // unit 5
uniform sampler2D emissionMap;   // unit 6

// Map switches: 1 uses the map, 0 a neutral value.
uniform int texAL;
uniform int texNM;
uniform int texRO;
uniform int texME;
uniform int texHM;
uniform int texAO;
uniform int texEM;
uniform int isMetal;

// Feature switches: depth view, fog, physically based shading, tone mapper, torch mode.
uniform int flagDM;
uniform int flagFG;
uniform int flagPB;
uniform int flagTM;
uniform int flagTL;

struct LightRadius {
  float Float;
};
uniform LightRadius lightradius[5];  // light ranges in level units

uniform float levelscale;  // world units per level unit
uniform float AttA;        // linear fall-off
uniform float AttB;        // quadratic fall-off
uniform float flicker;     // torch flicker, 0..1
uniform float ambFactor;
uniform float gamma;
uniform float FOV;
uniform vec3 fogColor;
uniform float fogStart;
uniform float fogRange;
uniform float fogDensity;

varying vec3 vEyePos;
varying vec3 vNormal;
varying vec2 vUV;

const float PI = 3.14159265;

// Tangent frame from screen-space derivatives of position and texture
// coordinates (no tangents are supplied with the meshes).
mat3 TangentFrame(vec3 n, vec3 p, vec2 uv) {
  vec3 dp1 = dFdx(p);
  vec3 dp2 = dFdy(p);
  vec2 duv1 = dFdx(uv);
  vec2 duv2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, n);
  vec3 dp1perp = cross(n, dp1);
  vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
  vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
  float len2 = max(dot(t, t), dot(b, b));
  if (len2 <= 1e-20) return mat3(vec3(0.0), vec3(0.0), n);
  float inv = inversesqrt(len2);
  return mat3(t * inv, b * inv, n);
}

// Every operation below keeps to its defined domain: a NaN or negative value
// in one term would turn the whole pixel black. Cosines of unit vectors come
// out a little over 1 by rounding (a light at the eye gives h = v), so they
// are clamped to [0, 1] before they enter pow or 1 - x.

// Unit vector of a, or the fallback where a has no direction.
vec3 SafeNormalize(vec3 a, vec3 fallback) {
  float len2 = dot(a, a);
  return len2 > 1e-24 ? a * inversesqrt(len2) : fallback;
}

// The half vector of l and v. Where l is opposite v every direction across v
// is a limit of it; the one nearest n is taken (n itself when n lies along v).
vec3 HalfVector(vec3 l, vec3 v, vec3 n) {
  return SafeNormalize(l + v, SafeNormalize(n - v * dot(n, v), n));
}

// GGX / Trowbridge-Reitz normal distribution. d >= a2 > 0 for ndoth in [0, 1].
float DistributionGGX(float ndoth, float alpha) {
  float a2 = alpha * alpha;
  float d = ndoth * ndoth * (a2 - 1.0) + 1.0;
  return a2 / (PI * d * d);
}

// Height-correlated Smith visibility term (includes the 1 / (4 n.l n.v) factor).
float VisibilitySmithGGXCorrelated(float ndotv, float ndotl, float alpha) {
  float a2 = alpha * alpha;
  float gv = ndotl * sqrt(ndotv * ndotv * (1.0 - a2) + a2);
  float gl = ndotv * sqrt(ndotl * ndotl * (1.0 - a2) + a2);
  return 0.5 / max(gv + gl, 1e-6);
}

// Schlick's Fresnel; (1 - v.h)^5 by products, its base kept in [0, 1].
vec3 FresnelSchlick(float vdoth, vec3 f0) {
  float x = clamp(1.0 - vdoth, 0.0, 1.0);
  float x2 = x * x;
  return f0 + (vec3(1.0) - f0) * (x2 * x2 * x);
}

// Smooth fall-off to zero at the light's range, shaped by AttA and AttB.
float Attenuation(float dist, float range) {
  if (range <= 0.0) return 0.0;
  float x = dist / range;
  float x2 = x * x;
  float window = clamp(1.0 - x2 * x2, 0.0, 1.0);
  return window * window / max(1.0 + AttA * x + AttB * x2, 1e-6);
}

// Spot cone: a smooth rise over the inner quarter of the cosine range above
// the cut-off. A cut-off cosine of 1 (a cone of 0 degrees) leaves no range to
// rise over; the rise tends to a step there.
float SpotFactor(float cosAngle, float edge) {
  float inner = mix(edge, 1.0, 0.25);
  if (inner <= edge) return cosAngle >= edge ? 1.0 : 0.0;
  return smoothstep(edge, inner, cosAngle);
}

vec3 Uncharted2Curve(vec3 x) {
  const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

vec3 ToneMap(vec3 c) {
  c = max(c, vec3(0.0));  // a light of negative colour can take a sum below 0
  if (flagTM == 1) {  // Filmic (Hejl-Dawson form, includes its own gamma)
    vec3 x = max(vec3(0.0), c - 0.004);
    vec3 y = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
    return pow(y, vec3(2.2));
  }
  if (flagTM == 2) return c / (c + vec3(1.0));             // Simple (Reinhard)
  if (flagTM == 3) return vec3(1.0) - exp(-c * 1.5);       // Exposure
  if (flagTM == 4) {                                       // PBR (ACES fit)
    return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
  }
  if (flagTM == 5) {                                       // Uncharted2
    vec3 white = Uncharted2Curve(vec3(11.2));
    return Uncharted2Curve(c * 2.0) / white;
  }
  if (flagTM == 6) {                                       // S-Curve
    vec3 x = clamp(c, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
  }
  return c;  // none
}

void main() {
  vec3 viewVec = -vEyePos;
  float dist = length(viewVec);
  vec3 v = viewVec / max(dist, 1e-6);

  // Depth view: eye distance over the fog's far end, scaled with the view angle.
  if (flagDM == 1) {
    float far = max(fogStart + fogRange, 1.0);
    float widen = tan(radians(clamp(FOV, 1.0, 179.0) * 0.5));
    float d = clamp(dist / far * widen, 0.0, 1.0);
    gl_FragColor = vec4(vec3(1.0 - d), 1.0);
    return;
  }

  // The interpolated normal can vanish (a mesh flattened by a scale of 0);
  // the face's own normal from the position's derivatives, turned to the
  // eye, stands in then.
  vec3 faceNormal = SafeNormalize(cross(dFdx(vEyePos), dFdy(vEyePos)), v);
  if (dot(faceNormal, v) < 0.0) faceNormal = -faceNormal;
  vec3 ng = faceNormal;
  if (dot(vNormal, vNormal) > 1e-24) {
    ng = normalize(vNormal);
    if (!gl_FrontFacing) ng = -ng;
  }
  mat3 tbn = TangentFrame(ng, vEyePos, vUV);

  // Height map: parallax offset of the texture coordinates along the view.
  vec2 uv = vUV;
  if (texHM == 1) {
    vec3 vt = vec3(dot(v, tbn[0]), dot(v, tbn[1]), dot(v, ng));
    float h = texture2D(heightMap, uv).r;
    uv += vt.xy / max(vt.z, 0.25) * (h - 0.5) * 0.04;
  }

  vec4 albedoSample = texAL == 1 ? texture2D(colorMap, uv) : vec4(0.75, 0.75, 0.75, 1.0);
  vec3 albedo = albedoSample.rgb;

  vec3 n = ng;
  if (texNM == 1) {
    vec3 tn = texture2D(normalMap, uv).rgb * 2.0 - 1.0;
    vec3 mapped = tbn * tn;
    if (dot(mapped, mapped) > 1e-12) n = normalize(mapped);
  }

  float roughness = texRO == 1 ? texture2D(roughnessMap, uv).r : 0.5;
  roughness = clamp(roughness, 0.04, 1.0);
  float metallic = (texME == 1 && isMetal == 1) ? texture2D(metallicMap, uv).r : 0.0;
  float ao = texAO == 1 ? texture2D(aoMap, uv).r : 1.0;
  vec3 emission = texEM == 1 ? texture2D(emissionMap, uv).rgb : vec3(0.0);

  float alpha = roughness * roughness;
  vec3 f0 = mix(vec3(0.04), albedo, metallic);
  float ndotv = max(dot(n, v), 1e-4);

  vec3 lo = vec3(0.0);
  for (int i = 0; i < 5; i++) {
    vec4 lp = gl_LightSource[i].position;
    vec3 l;
    float att;
    if (lp.w == 0.0) {  // directional; no light without a direction
      l = SafeNormalize(lp.xyz, vec3(0.0));
      att = 1.0;
    } else {
      vec3 toLight = lp.xyz / lp.w - vEyePos;
      float ld = length(toLight);
      l = toLight / max(ld, 1e-6);
      att = Attenuation(ld, lightradius[i].Float * levelscale);
      if (gl_LightSource[i].spotCutoff < 180.0) {
        float cosAngle = dot(-l, SafeNormalize(gl_LightSource[i].spotDirection, -l));
        att *= SpotFactor(cosAngle, gl_LightSource[i].spotCosCutoff);
      }
    }
    if (i == 0 && flagTL == 1) att *= 0.8 + 0.2 * flicker;  // the bright torch flickers
    float ndotl = dot(n, l);
    if (att <= 0.0 || ndotl <= 0.0) continue;
    vec3 radiance = gl_LightSource[i].diffuse.rgb * att;

    vec3 brdf;
    if (flagPB == 1) {
      vec3 h = HalfVector(l, v, n);
      float ndoth = clamp(dot(n, h), 0.0, 1.0);
      float vdoth = clamp(dot(v, h), 0.0, 1.0);
      vec3 f = FresnelSchlick(vdoth, f0);
      vec3 specular = DistributionGGX(ndoth, alpha) *
                      VisibilitySmithGGXCorrelated(ndotv, ndotl, alpha) * f;
      vec3 kd = (vec3(1.0) - f) * (1.0 - metallic);  // energy left for the diffuse lobe
      brdf = kd * albedo / PI + specular;
    } else {
      // Plain model: Lambert plus a Blinn-Phong highlight.
      vec3 h = HalfVector(l, v, n);
      float shininess = 2.0 / max(alpha * alpha, 1e-4) - 2.0;
      float highlight = pow(clamp(dot(n, h), 0.0, 1.0), max(shininess, 1.0)) * (shininess + 8.0) / (8.0 * PI);
      brdf = albedo / PI + f0 * highlight;
    }
    lo += PI * brdf * radiance * ndotl;
  }

  vec3 ambient = gl_LightModel.ambient.rgb * ambFactor * albedo * ao;
  vec3 color = lo + ambient + emission;

  if (flagFG == 1) {  // radial distance fog
    float t = max(dist - fogStart, 0.0) / max(fogRange, 1e-3);
    float f = clamp(1.0 - exp(-t * (1.0 + 8.0 * fogDensity)), 0.0, 1.0);
    color = mix(color, fogColor, f);
  }

  color = ToneMap(color);
  color = pow(max(color, vec3(0.0)), vec3(1.0 / max(gamma, 1e-3)));
  gl_FragColor = vec4(color, albedoSample.a);
}
