#include "Library/Graphics/RenderDevice.h"

#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/Debug/CallTrace.h"

void RenderDevice::Init()
{
    is60HzMode = VIGetRefreshRate() != 50;
}

bool RenderDevice::IsWideScreen() const
{
    return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
}

void RenderDevice::SyncTextureStates(unsigned, bool, bool)
{
    CallTrace::Record("RenderDevice::SyncTextureStates");
    ++syncTextureStatesCount;
}
