// The wrapper's start-up entry header: what an application includes, with
// wrapper/commands.h, to start the engine and its graphics.
#pragma once

#include "wrapper/commands/startup.h"
