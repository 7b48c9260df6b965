// Flat picking commands.
#include "engine/api/quarvel.h"
#include "engine/collision/pick.h"

extern "C" {

// Each pick call returns its answer at once. The Picked readers below take no arguments, so they
// answer from what Pick holds after a pick.
Entity* qvCameraPick(Camera* camera, float x, float y) { return Pick::CameraPick(camera, x, y); }

Entity* qvEntityPick(Entity* entity, float range) { return Pick::EntityPick(entity, range); }

// All seven values go straight to LinePick, with none of them masked or checked here.
Entity* qvLinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Pick::LinePick(x, y, z, dx, dy, dz, radius);
}

int qvEntityVisible(Entity* src, Entity* dest) { return Pick::EntityVisible(src, dest); }

// Read these after a pick call; each returns one part of that call's result.
float qvPickedX() { return Pick::PickedX(); }
float qvPickedY() { return Pick::PickedY(); }
float qvPickedZ() { return Pick::PickedZ(); }
float qvPickedNX() { return Pick::PickedNX(); }
float qvPickedNY() { return Pick::PickedNY(); }
float qvPickedNZ() { return Pick::PickedNZ(); }
float qvPickedTime() { return Pick::PickedTime(); }
Entity* qvPickedEntity() { return Pick::PickedEntity(); }
Surface* qvPickedSurface() { return Pick::PickedSurface(); }
int qvPickedTriangle() { return Pick::PickedTriangle(); }

}  // extern "C"
