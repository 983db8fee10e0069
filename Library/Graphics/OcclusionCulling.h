#pragma once
// Pixel-count queries on the graphics pipe, collected per frame through
// breakpoints in the command stream. Nothing in the game issues queries:
// the collector only performs its per-frame reset.

#include "Library/Base/Singleton.h"

#include <cstdint>
#include <map>

class OcclusionCulling : public Singleton<OcclusionCulling>
{
public:
    struct Query
    {
        uint32_t result = 0;
        bool resultAvailable = false;
    };
    // One breakpoint: whether it ends its query, where in the command stream
    // it stands, and the query it feeds.
    struct BreakPoint
    {
        uint32_t id = 0;
        bool isEnd = false;
        void* fifoPosition = nullptr;
        Query* query = nullptr;
    };
    static constexpr int RING_SIZE = 256;

    void Init();
    void OnFrameBegin();
    void OnFrameEnd() {}
    void OnLevelExit();
    // The pipe's breakpoint callback.
    static void OnBreakPoint();

    bool IsEnabled() const { return isEnabled; }
    uint32_t GetCurrentFrameId() const { return currentFrameId; }
    // Host addition for tests: pixel-metric clears so far.
    uint32_t metricClears = 0;

private:
    // A fixed ring of records.
    struct Ring
    {
        BreakPoint records[RING_SIZE];
        int head = 0;
        int count = 0;
        void Clear() { head = count = 0; }
        void Push(const BreakPoint& b);
        bool Pop(BreakPoint& b);
    };

    void DoOnBreakPoint();
    void HandlePendingBreakPoints();

    std::map<uint32_t, Query> idToQuery;
    Ring pendingBreakPoints;
    bool isBreakPointInstalled = false;
    BreakPoint nextBreakPoint;
    uint32_t currentId = 0;
    uint32_t currentBreakPointId = 0;
    uint32_t currentFrameId = 0;
    Ring calledBP;
    Ring installedBP;
    bool isEnabled = false;
};
