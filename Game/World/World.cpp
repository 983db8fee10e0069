#include "Game/World/World.h"

#include "Library/Debug/CallTrace.h"
#include "Library/Text/TextManager.h"

void World::Init()
{
    CallTrace::Record("World::Init");
}

void World::Exit()
{
    CallTrace::Record("World::Exit");
}

String World::GetLevelText(unsigned levelId) const
{
    return String(TextManager::Instance().GetText(60000 + static_cast<int>(levelId), 0));
}

void World::OnStreamingAllocFailed()
{
    CallTrace::Record("World::OnStreamingAllocFailed");
}
