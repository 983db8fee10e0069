#pragma once
// Shared by the parts of the motion kit stand-in; not for its users.

#include "Console/Kits/Motion/MotionClassifierFormat.h"
#include "Console/Kits/Motion/MotionKit.h"

#include <cstddef>
#include <cstdint>

struct LMVec
{
    float x, y, z;
};

struct LMGesture
{
    int16_t id;
    char name[LM_MAX_NAME_LENGTH + 1];
    uint16_t sampleCount;
    const LMVec* samples;
};

struct LMClassifier
{
    uint16_t count;
    float rejectDistance;
    LMGesture* gestures;
};

struct LMAccelerometer
{
    int32_t device = 0;
    LMAccelerometer* nextLive = nullptr; // list of live objects, to detach deleted classifiers
    const LMClassifier* classifier = nullptr;
    bool intermediate = false;
    bool hasPrevious = false;
    LMVec previous{0.0f, 0.0f, 0.0f};
    bool active = false;
    int32_t stillRun = 0;
    int32_t traceLength = 0;
    int32_t lastMovingLength = 0;
    bool lastValid = false;
    int16_t finalGuess = LM_UNDETERMINED_CLASS;
    LMVec trace[LM_MAX_TRACE_SAMPLES];
};

namespace MotionKit {

// Kit memory, 16-byte aligned whatever the callbacks return.
void* Alloc(size_t size);
void Free(void* block);

// Detaches `classifier` from every live accelerometer.
void ForgetClassifier(const LMClassifier* classifier);

const LMGesture* FindGesture(const LMClassifier* classifier, int16_t id);

// Mean squared distance of a trace to a gesture template, as the kit header
// describes: `partial` compares with the template's start.
float TraceDistance(const LMVec* trace, int32_t length, const LMGesture& gesture, bool partial);

// The best gesture for a trace, or LM_UNDETERMINED_CLASS.
int16_t Classify(const LMClassifier* classifier, const LMVec* trace, int32_t length, bool partial);

} // namespace MotionKit
