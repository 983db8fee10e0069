#pragma once
// Random numbers for game logic, from the console C library's generator:
// state = state * 1103515245 + 12345, bits 16 to 30 (0 to 32767), seedable.
// Callers make a float in [0, 1] as Int() * INV_RAND_MAX_FLOAT.

class Random
{
public:
    static constexpr float INV_RAND_MAX_FLOAT = 1.0f / 32767.0f;

    static void Seed(int seed);
    static int Int();
    // 0 when n is 0, else Int() % n.
    static int Int(int n);
    // a when a equals b (nothing drawn), else a + Int() % (b - a): [a, b) for b > a.
    static int Int(int a, int b);
};
