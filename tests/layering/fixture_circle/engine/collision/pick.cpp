#include "engine/collision/pick.h"
#include "engine/geometry/mesh.h"
#include "engine/material/texture.h"
