/*
 * Counts the pixels drawn between two points of the command stream by means of GX break points.
 * Each time the pipe reaches one, the callback reads the pixel counters into the query of that
 * break point, then installs the next one waiting in the pending ring. One break point is
 * installed at a time, and nextBreakPoint describes it.
 */
#include "Console/GX/GX.h"
#include "Library/Graphics/OcclusionCulling.h"
#include "Library/Debug/Cheats.h"

void OcclusionCulling::Ring::Push(const BreakPoint& b)
{
    // When the ring is full this index equals head, so the oldest record is overwritten and head
    // then moves on to the next oldest.
    records[(head + count) % RING_SIZE] = b;
    if (count < RING_SIZE)
        ++count;
    else
        head = (head + 1) % RING_SIZE;
}

bool OcclusionCulling::Ring::Pop(BreakPoint& b)
{
    if (count == 0)
        return false;
    b = records[head];
    head = (head + 1) % RING_SIZE;
    --count;
    return true;
}

void OcclusionCulling::Init()
{
    isBreakPointInstalled = false;
    isEnabled = false;
    currentId = currentBreakPointId = currentFrameId = 0;
    idToQuery.clear();
    pendingBreakPoints.Clear();
    calledBP.Clear();
    installedBP.Clear();
    GXSetBreakPtCallback(&OcclusionCulling::OnBreakPoint);
}

void OcclusionCulling::OnFrameBegin()
{
    isBreakPointInstalled = false;
    currentBreakPointId = 0;
    GXClearPixMetric();
    ++metricClears;
    pendingBreakPoints.Clear();
    // The frame start in both logs.
    calledBP.Push(BreakPoint{});
    installedBP.Push(BreakPoint{});
    ++currentFrameId;
    isEnabled = !Cheats::Instance().CheckCheat(46);
}

void OcclusionCulling::OnLevelExit()
{
    idToQuery.clear();
    pendingBreakPoints.Clear();
    calledBP.Clear();
    installedBP.Clear();
}

void OcclusionCulling::OnBreakPoint()
{
    OcclusionCulling& self = Instance();
    // Must come first: HandlePendingBreakPoints replaces nextBreakPoint, which this call still
    // reads.
    self.DoOnBreakPoint();
    self.HandlePendingBreakPoints();
}

void OcclusionCulling::DoOnBreakPoint()
{
    calledBP.Push(nextBreakPoint);
    uint32_t topIn = 0, topOut = 0, bottomIn = 0, bottomOut = 0, colorIn = 0, clocks = 0;
    GXReadPixMetric(&topIn, &topOut, &bottomIn, &bottomOut, &colorIn, &clocks);
    const uint32_t passed = topOut + bottomOut;
    Query* query = nextBreakPoint.query;
    if (query == nullptr)
        return;
    // The start stores the counter and the end turns it into a difference: 1000, then 1250, gives
    // 250. Until then result is no pixel count, hence the cleared flag.
    if (!nextBreakPoint.isEnd)
    {
        query->result = passed;
        query->resultAvailable = false;
    }
    else
    {
        query->result = passed - query->result;
        query->resultAvailable = true;
    }
}

void OcclusionCulling::HandlePendingBreakPoints()
{
    BreakPoint next;
    if (!pendingBreakPoints.Pop(next))
    {
        GXDisableBreakPt();
        isBreakPointInstalled = false;
        return;
    }
    // Set before the break point is enabled, because the callback reads it.
    nextBreakPoint = next;
    isBreakPointInstalled = true;
    GXEnableBreakPt(next.fifoPosition);
    installedBP.Push(next);
}
