#include "engine/animation/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/collision/pick.h"
