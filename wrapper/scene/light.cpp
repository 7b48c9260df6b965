/*
 * TLight adds light members and the engine's global light list to the entity wrapper: LightMembers
 * binds eight engine fields by number, light_list mirrors the light array as entities, and the
 * light commands reach the flat layer only while the light is live. InitFields binds the entity
 * fields first, then the light members, then copies light_list in full. FreeEntityList takes the
 * light out of light_list before the entity release. GetLightValues and SetLightValues read the GL
 * parameters of the first no_lights lights into light_save and write them back.
 */
#include "wrapper/scene/light.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/gl/gl_seam.h"
#include "wrapper/scene/pick.h"

namespace quarvel {

namespace {

// This gives size and cursor access to the engine's global light array; each item is handed over
// as an Entity so that the mirror can hold lights as entities.
const EngineCollection kLights = {
    [](void*) { return qvGlobalListSize(qv::Light::kClass, qv::Light::light_list); },
    [](void*, std::int32_t* c) -> void* {
      return static_cast<Entity*>(
          qvGlobalLightArrayItem(qv::Light::kClass, qv::Light::light_list, c));
    }};

const MemberTable<TLight, Light>& LightMembers() {
  // The table is built once, on first use; each row pairs a TLight field with the engine pointer
  // getter and member number it binds to.
  static const MemberTable<TLight, Light> table(qvLightMemberPlace, {
      {&TLight::cast_shadow, qvLightBytePtr, qv::Light::cast_shadow},
      {&TLight::light_type, qvLightBytePtr, qv::Light::light_type},
      {&TLight::Range, qvLightFloatPtr, qv::Light::Range},
      {&TLight::red, qvLightFloatPtr, qv::Light::red},
      {&TLight::green, qvLightFloatPtr, qv::Light::green},
      {&TLight::blue, qvLightFloatPtr, qv::Light::blue},
      {&TLight::inner_ang, qvLightFloatPtr, qv::Light::inner_ang},
      {&TLight::outer_ang, qvLightFloatPtr, qv::Light::outer_ang},
  });
  return table;
}

// The GL lights whose parameters are saved and restored: 0 to no_lights - 1
// (no more than GL has).
int SavedLights() {
  if (TLight::no_lights == nullptr) return 0;
  const int n = *TLight::no_lights;
  // A negative count answers 0 and a count above kLightSaveRows answers kLightSaveRows, so the
  // loops never index past the light_save rows.
  return n < 0 ? 0 : (n > TLight::kLightSaveRows ? TLight::kLightSaveRows : n);
}

}  // namespace

TLight::TLight() { LogNew("TLight"); }

TLight::~TLight() { LogDel("TLight"); }

MirrorOf<TLight>& TLight::light_list() {
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TLight>(kLights), MirrorGroup::kEntities);
  return *m;
}

void TLight::InitGlobals() {
  light_no = qvGlobalIntPtr(qv::Light::kClass, qv::Light::light_no);
  no_lights = qvGlobalIntPtr(qv::Light::kClass, qv::Light::no_lights);
  max_lights = qvGlobalIntPtr(qv::Light::kClass, qv::Light::max_lights);
  gl_light = qvGlobalIntPtr(qv::Light::kClass, qv::Light::gl_light);
}

void TLight::InitFields() {
  if (light() == nullptr) return;
  // The entity fields go first, then the light members, then light_list is copied in full so that
  // it includes this light.
  TEntity::InitFields();
  LightMembers().Bind(*this, light());
  CopyList_(light_list());
}

void TLight::ReleaseFields() {
  LightMembers().Clear(*this);
  TEntity::ReleaseFields();
}

void TLight::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Light instance: ", *this);
  dump.Byte("cast_shadow", cast_shadow);
  dump.Byte("light_type", light_type);
  dump.Float("Range", Range);
  dump.Float("red", red);
  dump.Float("green", green);
  dump.Float("blue", blue);
  dump.Float("inner_ang", inner_ang);
  dump.Float("outer_ang", outer_ang);
  dump.End();
  if (dump.ContinueToBase()) TEntity::DebugFields(dump.subs(), dump.level());
}

void TLight::AddList_(WrapperList& list) {
  TEntity::AddList_(list);
  // The base handles entity_list and animate_list; light_list gets a single append of the newest
  // light.
  if (&list == &light_list()) light_list().AddNext();
}

void TLight::CopyList_(WrapperList& list) {
  if (&list == &light_list())
    light_list().CopyAll();
  else
    TEntity::CopyList_(list);
}

void TLight::FreeEntity() { TEntity::FreeEntity(); }

void TLight::FreeEntityList() {
  // This keeps the wrapper alive while mirrors that may hold its last references drop it.
  const Ref<TEntity> keep = RefTo(this);
  MirrorOf<TLight>& lights = light_list();
  // The cursor goes back by the number taken out, so it stays in step with the shrunk mirror.
  lights.cursor -= TakeOutWrappersOf(lights, instance);
  TEntity::FreeEntityList();
}

Ref<TEntity> TLight::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // The engine lists the copies of pickable entities (the receiver and
  // its descendants) as pickable too: one single append for each.
  const std::int32_t pickable_before = TPick::EngineSize();
  Ref<TLight> copy = CreateObject(qvCopyEntity(e, InstanceAs<Entity>(new_parent)));
  TPick::AddListSince(pickable_before);
  return copy;
}

void TLight::Update() {
  if (Light* l = light()) qvLightUpdate(l);
}

Ref<TLight> TLight::CreateObject(Entity* address) { return NewWrapper<TLight>(address); }

void TLight::DebugGlobals(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Line(" Light: ");
  dump.Int("light_no", light_no);
  dump.Int("no_lights", no_lights);
  dump.Int("max_lights", max_lights);
  dump.Address("gl_light", gl_light);
  dump.End();
}

void TLight::GetLightValues() {
  // The parameters of each saved light go into light_save in kLightSaveParams order.
  // SetLightValues writes the same slots back, so calling it after this restores what was read.
  const int n = SavedLights();
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < kLightSaveArrays; ++k)
      gl_seam::GetLightParam(i, kLightSaveParams[k], light_save[k][i]);
}

void TLight::SetLightValues() {
  const int n = SavedLights();
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < kLightSaveArrays; ++k)
      gl_seam::SetLightParam(i, kLightSaveParams[k], light_save[k][i]);
}

Ref<TLight> TLight::CreateLight(int type, const Ref<TEntity>& parent) {
  // A Null or freed parent reaches the engine as a null entity.
  return CreateObject(qvCreateLight(type, InstanceAs<Entity>(parent)));
}

void TLight::LightRange(float range) {
  if (Light* l = light()) qvLightRange(l, range);
}

void TLight::LightColor(float red_value, float green_value, float blue_value) {
  if (Light* l = light()) qvLightColor(l, red_value, green_value, blue_value);
}

void TLight::LightConeAngles(float inner, float outer) {
  if (Light* l = light()) qvLightConeAngles(l, inner, outer);
}

}  // namespace quarvel
