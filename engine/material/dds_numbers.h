// The DDS record's tags by name (qv::DDS::width ...), expanded from its
// member catalogue (dds_members.inc), for the wrapper's DDS module.
#pragma once

namespace qv::DDS {
#define QV_MEMBER(cls, number, kind, name) inline constexpr int name = number;
#include "engine/material/dds_members.inc"
}  // namespace qv::DDS
