/*
 * Keeps the compressor setting and a count of the set calls in two file-wide variables, for tests
 * to read or reset.
 */
#include "Console/AX/AX.h"

namespace
{
uint32_t g_compressor = AX_COMPRESSOR_ON;
int g_setCompressorCalls = 0;
} // namespace

void AXSetCompressor(uint32_t compressor)
{
    g_compressor = compressor;
    ++g_setCompressorCalls;
}

uint32_t AXGetCompressor()
{
    return g_compressor;
}
int AXGetSetCompressorCount()
{
    return g_setCompressorCalls;
}

void AXResetHost()
{
    g_compressor = AX_COMPRESSOR_ON;
    g_setCompressorCalls = 0;
}
