// Fills the collision entries of the entity code (engine/core/
// collision_entries.h) with the collision folder's list and record code.
// Called by StartEngine; calling it again changes nothing.
#pragma once

void StartCollisionEntries();
