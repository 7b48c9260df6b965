// Flags and modes that the flat layer passes on: the wrapper hands them over
// as ints of which only the low byte counts.
#pragma once

inline int Flag(int value) { return value & 0xFF; }
