#pragma once
// Marks an unused argument position in the engine's templates
// (Delegate<void, void, NullType, NullType> takes no argument).

struct NullType
{
};
