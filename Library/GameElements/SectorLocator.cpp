#include "Library/GameElements/SectorLocator.h"

namespace
{
// Constant-initialised: the world registers from a static initialiser.
SectorLocator& (*g_accessor)() = nullptr;
} // namespace

SectorLocator* SectorLocator::Get()
{
    return g_accessor ? &g_accessor() : nullptr;
}

void SectorLocator::Register(SectorLocator& (*accessor)())
{
    g_accessor = accessor;
}
