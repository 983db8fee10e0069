#pragma once
// The queue of geometry drawn at the end of each pass. Least form until the
// rendering core is built: it counts the flushes by mask and keeps the
// depth-bias factor the level sets.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class RenderQueue : public Singleton<RenderQueue>
{
public:
    void ResetPolyCounter() { polyCounter = 0; }
    // Mask 1 the opaque lists, 2 the transparent ones.
    void Flush(int flushMask)
    {
        if (flushMask & 1)
            ++opaqueFlushes;
        if (flushMask & 2)
            ++transparentFlushes;
    }
    void OnLevelExit() { CallTrace::Record("RenderQueue::OnLevelExit"); }

    float globalDepthBiasFactor = 1.0f;
    unsigned polyCounter = 0;
    // Host additions (tests).
    int opaqueFlushes = 0;
    int transparentFlushes = 0;
};
