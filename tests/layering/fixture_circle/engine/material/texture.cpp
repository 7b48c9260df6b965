#include "engine/material/texture.h"
#include "engine/animation/bone.h"
#include "engine/collision/pick.h"
