#pragma once
// Pixel-count queries on the graphics pipe, collected per frame. Least form
// until the rendering core is built: no query is ever pending.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class OcclusionCulling : public Singleton<OcclusionCulling>
{
public:
    void Init() {}
    void OnFrameBegin() {}
    void OnFrameEnd() {}
    void OnLevelExit() { CallTrace::Record("OcclusionCulling::OnLevelExit"); }
};
