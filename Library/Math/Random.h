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
    // Int() * INV_RAND_MAX_FLOAT: [0, 1], one draw.
    static float Unit() { return static_cast<float>(Int()) * INV_RAND_MAX_FLOAT; }

    // While one lives, this thread draws from a sequence of its own, seeded
    // here, and the shared sequence is left as it was. Work off the main
    // thread (a level read on the loader) uses one, so that the game's
    // numbers don't depend on when the loading ran.
    class PrivateSequence
    {
    public:
        explicit PrivateSequence(unsigned seed);
        ~PrivateSequence();
        PrivateSequence(const PrivateSequence&) = delete;
        PrivateSequence& operator=(const PrivateSequence&) = delete;

    private:
        unsigned state;
        unsigned* outer;
    };
};
