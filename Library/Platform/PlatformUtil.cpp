/*
 * Swaps bytes by shifting, whatever the host's order, so applying either function twice restores
 * the value.
 */
#include "Library/Platform/PlatformUtil.h"

uint16_t FixEndian(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t FixEndian(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
