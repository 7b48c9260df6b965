#pragma once
#include "engine/core/entity.h"
