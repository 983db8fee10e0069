#include "Library/Math/Random.h"
#include "Console/OS/OS.h"

void Random::Seed(int seed)
{
    ConsoleLibC::srand(static_cast<unsigned>(seed));
}

int Random::Int()
{
    return ConsoleLibC::rand();
}

int Random::Int(int n)
{
    if (n == 0)
        return 0;
    return ConsoleLibC::rand() % n;
}

int Random::Int(int a, int b)
{
    if (a == b)
        return a;
    return a + ConsoleLibC::rand() % (b - a);
}
