#pragma once
// Stand-in for the console's audio library: only what the sound engine calls.
// The stand-in makes no sound; it keeps what it was told for tests.

#include <cstdint>

constexpr uint32_t AX_COMPRESSOR_OFF = 0;
constexpr uint32_t AX_COMPRESSOR_ON = 1;

// Switches the output compressor on (1) or off (0).
void AXSetCompressor(uint32_t compressor);

// ---- Host additions -----------------------------------------------------------
uint32_t AXGetCompressor();    // the last value set (AX_COMPRESSOR_ON before any call)
int AXGetSetCompressorCount(); // calls since the last AXResetHost
void AXResetHost();
