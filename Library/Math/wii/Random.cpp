/*
 * Draws integers from the C library generator, or from a private state while a PrivateSequence is
 * active on the calling thread.
 */
#include "Library/Math/Random.h"
#include "Console/OS/OS.h"

namespace {

thread_local unsigned* t_privateState = nullptr;

int Draw()
{
    return t_privateState ? ConsoleLibC::rand_r(t_privateState) : ConsoleLibC::rand();
}

} // namespace

Random::PrivateSequence::PrivateSequence(unsigned seed) : state(seed), outer(t_privateState)
{
    t_privateState = &state;
}

Random::PrivateSequence::~PrivateSequence()
{
    // Brings back the enclosing sequence, so nested ones must end in reverse order.
    t_privateState = outer;
}

void Random::Seed(int seed)
{
    if (t_privateState)
        *t_privateState = static_cast<unsigned>(seed);
    else
        ConsoleLibC::srand(static_cast<unsigned>(seed));
}

int Random::Int()
{
    return Draw();
}

int Random::Int(int n)
{
    if (n == 0)
        return 0;
    return Draw() % n;
}

int Random::Int(int a, int b)
{
    if (a == b)
        return a;
    // b itself is excluded: Int(3, 5) gives 3 or 4.
    return a + Draw() % (b - a);
}
