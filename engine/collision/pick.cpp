#include "engine/collision/pick.h"

EntityList Pick::pick_list{EntityListKind::kPick};
float Pick::picked_x = 0.0f;
float Pick::picked_y = 0.0f;
float Pick::picked_z = 0.0f;
float Pick::picked_nx = 0.0f;
float Pick::picked_ny = 0.0f;
float Pick::picked_nz = 0.0f;
float Pick::picked_time = 0.0f;
Entity* Pick::picked_ent = nullptr;
Surface* Pick::picked_surface = nullptr;
int Pick::picked_triangle = 0;
