// Small arenas keep each test process's start and its leak check quick. Set
// before any other static initialiser can allocate through operator new.
#include "Console/OS/OS.h"

namespace
{

struct SmallArenas
{
    SmallArenas() { OSSetArenaSizes(8u << 20, 8u << 20); }
};

__attribute__((init_priority(101))) SmallArenas g_smallArenas;

} // namespace
