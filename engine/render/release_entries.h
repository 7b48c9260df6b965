// The render folder's side of the release entries (engine/core/
// release_entries.h): it stands above every subsystem that can name a
// released object, so it passes each piece of news on to all of them.
#pragma once

// Fills the release hooks of engine/core/release_entries.h. Called once at
// start by StartEngine; calling it again changes nothing.
void StartReleaseNews();
