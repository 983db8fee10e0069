#pragma once
// Byte-order helpers for the little-endian data that some readers meet.

#include <cstdint>

// Reverses the byte order of a 16-bit value.
uint16_t FixEndian(uint16_t value);
// Reverses the byte order of a 32-bit value.
uint32_t FixEndian(uint32_t value);
