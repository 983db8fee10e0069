// Memory and accelerometer objects of the motion kit stand-in.
#include "Console/Kits/Motion/MotionKitInternal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Must be a power of two: Alloc rounds up with a mask built from kAlign - 1.
constexpr size_t kAlign = 16;

LMAllocFunc gAlloc = nullptr;
LMFreeFunc gFree = nullptr;
// Head of an intrusive list linked through nextLive, newest object first; ForgetClassifier walks
// it.
LMAccelerometer* gLive = nullptr;

// Straight-line distance, so small changes on several axes add up: (0, 0, 1) to (0.3, 0.4, 1)
// gives 0.5.
float Delta(const LMVec& a, const LMVec& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Leaves classifier, previous and hasPrevious alone, so the next sample can still be compared with
// the last one. Old trace samples stay in place, but a traceLength of 0 hides them.
void ClearMotion(LMAccelerometer& acc)
{
    acc.intermediate = false;
    acc.active = false;
    acc.stillRun = 0;
    acc.traceLength = 0;
    acc.lastMovingLength = 0;
    acc.lastValid = false;
    acc.finalGuess = LM_UNDETERMINED_CLASS;
}

void StartMotion(LMAccelerometer& acc, const LMVec& sample)
{
    ClearMotion(acc);
    acc.active = true;
    acc.trace[0] = sample;
    acc.traceLength = 1;
    acc.lastMovingLength = 1;
}

void EndMotion(LMAccelerometer& acc)
{
    acc.active = false;
    acc.intermediate = false;
    // Drops the still samples that revealed the end: with 20 samples stored and the last 8 still,
    // lastMovingLength is 12 and just those 12 are classified.
    acc.traceLength = acc.lastMovingLength;
    acc.lastValid = acc.traceLength >= LM_MIN_MOTION_SAMPLES;
    acc.finalGuess = acc.lastValid ? MotionKit::Classify(acc.classifier, acc.trace, acc.traceLength, false)
                                   : LM_UNDETERMINED_CLASS;
}

} // namespace

namespace MotionKit {

// Each block keeps, just below its aligned start, where it came from, so that
// it goes back there even if the callbacks change meanwhile.
struct BlockHeader
{
    void* raw;
    LMFreeFunc free; // null: the host's allocator, or a callback heap without a free
    bool host;
};

void* Alloc(size_t size)
{
    // Leaves room for the header and for the up to 15 bytes lost to alignment.
    const size_t total = size + kAlign + sizeof(BlockHeader);
    // The callback takes a 32-bit size; a larger total would be cut short by the cast below.
    if (total > UINT32_MAX)
        return nullptr;
    void* raw = gAlloc ? gAlloc(static_cast<uint32_t>(total)) : std::malloc(total);
    if (!raw)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(BlockHeader);
    // With raw at 0x1000 and a 24-byte header, start is 0x1018, the block begins at 0x1020 and the
    // header lies at 0x1008.
    const uintptr_t aligned = (start + kAlign - 1) & ~(uintptr_t{kAlign} - 1);
    const BlockHeader header{raw, gAlloc ? gFree : nullptr, gAlloc == nullptr};
    std::memcpy(reinterpret_cast<void*>(aligned - sizeof(BlockHeader)), &header, sizeof header);
    return reinterpret_cast<void*>(aligned);
}

void Free(void* block)
{
    if (!block)
        return;
    BlockHeader header{};
    std::memcpy(&header, static_cast<char*>(block) - sizeof(BlockHeader), sizeof header);
    if (header.host)
        std::free(header.raw);
    else if (header.free)
        header.free(header.raw);
}

void ForgetClassifier(const LMClassifier* classifier)
{
    for (LMAccelerometer* acc = gLive; acc; acc = acc->nextLive)
        if (acc->classifier == classifier)
        {
            acc->classifier = nullptr;
            ClearMotion(*acc);
        }
}

} // namespace MotionKit

void LMSetMemoryCallbacks(LMAllocFunc alloc, LMFreeFunc free)
{
    gAlloc = alloc;
    gFree = free;
}

// Objects deleted after this are no longer found in the list, yet their memory still goes back
// through the free stored in the block's header.
void LMClose()
{
    gAlloc = nullptr;
    gFree = nullptr;
    gLive = nullptr;
}

LMAccelerometer* LMCreateAccelerometer(int32_t device)
{
    if (device != LM_DEVICE_REMOTE && device != LM_DEVICE_NUNCHUK)
        return nullptr;
    void* block = MotionKit::Alloc(sizeof(LMAccelerometer));
    if (!block)
        return nullptr;
    auto* acc = new (block) LMAccelerometer{};
    acc->device = device;
    acc->nextLive = gLive;
    gLive = acc;
    return acc;
}

void LMDeleteAccelerometer(LMAccelerometer* acc)
{
    if (!acc)
        return;
    // Walks the links rather than the objects, so the head and a middle entry are unhooked by the
    // same assignment.
    for (LMAccelerometer** link = &gLive; *link; link = &(*link)->nextLive)
        if (*link == acc)
        {
            *link = acc->nextLive;
            break;
        }
    acc->~LMAccelerometer();
    MotionKit::Free(acc);
}

int32_t LMGetDevice(const LMAccelerometer* acc)
{
    return acc ? acc->device : -1;
}

void LMUpdateAccelerometer(LMAccelerometer* acc, float x, float y, float z)
{
    if (!acc)
        return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return; // a broken sample says nothing about motion
    const LMVec sample{x, y, z};
    const bool hadPrevious = acc->hasPrevious;
    const LMVec previous = acc->previous;
    // Stored even with no classifier set, so that the first sample after LMBeginClassification can
    // already have one to be compared with.
    acc->previous = sample;
    acc->hasPrevious = true;
    if (!acc->classifier || !hadPrevious)
        return;

    const float delta = Delta(sample, previous);
    if (!acc->active)
    {
        if (delta > LM_START_DELTA)
            StartMotion(*acc, sample);
        return;
    }
    // A full trace stops growing at 512 samples, but the stillness check goes on, so the motion
    // can still end.
    if (acc->traceLength < LM_MAX_TRACE_SAMPLES)
        acc->trace[acc->traceLength++] = sample;
    if (delta >= LM_STILL_DELTA)
    {
        // One moving sample restarts the count: after 7 still samples and a moving one, 8 more
        // still ones are needed to end the motion.
        acc->stillRun = 0;
        acc->lastMovingLength = acc->traceLength;
        return;
    }
    if (++acc->stillRun >= LM_STILL_SAMPLES)
        EndMotion(*acc);
}

bool LMBeginClassification(LMAccelerometer* acc, const LMClassifier* classifier)
{
    if (!acc || !classifier)
        return false;
    acc->classifier = classifier;
    ClearMotion(*acc);
    return true;
}

void LMEndClassification(LMAccelerometer* acc)
{
    if (!acc)
        return;
    acc->classifier = nullptr;
    ClearMotion(*acc);
}

bool LMIsMotionActive(LMAccelerometer* acc, int16_t* valid)
{
    if (valid)
        *valid = 0;
    if (!acc)
        return false;
    if (valid)
        *valid = (acc->active ? acc->traceLength >= LM_MIN_MOTION_SAMPLES : acc->lastValid) ? 1 : 0;
    return acc->active;
}

void LMBeginIntermediateClassification(LMAccelerometer* acc, const LMClassifier* classifier)
{
    if (!acc || !acc->active)
        return;
    if (classifier)
        acc->classifier = classifier;
    acc->intermediate = acc->classifier != nullptr;
}

int16_t LMGetBestGuess(LMAccelerometer* acc)
{
    if (!acc)
        return LM_UNDETERMINED_CLASS;
    if (!acc->active)
        return acc->finalGuess;
    if (!acc->intermediate)
        return LM_UNDETERMINED_CLASS;
    return MotionKit::Classify(acc->classifier, acc->trace, acc->traceLength, true);
}

float LMGetMotionProgress(LMAccelerometer* acc, int16_t id)
{
    if (!acc)
        return 0.0f;
    const LMGesture* gesture = MotionKit::FindGesture(acc->classifier, id);
    if (!gesture)
        return 0.0f;
    // After EndMotion traceLength keeps the cut length, so other gestures still report how far the
    // ended motion reached: 30 samples against a template of 40 give 0.75.
    if (!acc->active && acc->finalGuess == id)
        return 1.0f;
    const float progress = static_cast<float>(acc->traceLength) / static_cast<float>(gesture->sampleCount);
    return progress < 1.0f ? progress : 1.0f;
}
