/*
 * Fills the MT19937 state from the low 32 bits of a seed, each word derived from the previous one.
 */
#include "Library/Util/MersenneTwister.h"

uint32_t MersenneTwister::state[STATE_SIZE] = {};
int MersenneTwister::p = 0;

void MersenneTwister::Seed(unsigned long seed)
{
    state[0] = static_cast<uint32_t>(seed);
    for (int i = 1; i < STATE_SIZE; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    p = STATE_SIZE;
}
