#pragma once
// MT19937 state, seeded once at start-up; nothing draws from it.

#include <cstdint>

class MersenneTwister
{
public:
    static constexpr int STATE_SIZE = 624;

    static void Seed(unsigned long seed);

    static uint32_t state[STATE_SIZE];
    static int p;
};
