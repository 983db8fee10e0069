#pragma once
// Stand-in for the motion-recognition kit: accelerometer objects per device
// take every controller sample, find where a motion starts and ends, and
// compare its acceleration trace with the gesture templates of a classifier
// (Console/Kits/Motion/MotionClassifierFormat.h). Deterministic; main thread
// only.
//
// Motion detection, per accelerometer while classification runs:
// - a motion starts at a sample that differs from the one before by more than
//   LM_START_DELTA g (the sample is the first of its trace);
// - it ends once LM_STILL_SAMPLES samples in a row each differ from the one
//   before by less than LM_STILL_DELTA g; the trace ends at its last moving
//   sample and keeps at most LM_MAX_TRACE_SAMPLES;
// - a motion of fewer than LM_MIN_MOTION_SAMPLES samples is too short to classify.
// Matching (mean squared distance per sample over x, y, z):
// - during a motion (after LMBeginIntermediateClassification): the trace so
//   far against the same length of each template's start; a trace longer than
//   a template is resampled to the template's length;
// - at the end of a motion: the whole trace resampled to each template's length.
// The least distance wins (the first gesture on a tie); above the
// classifier's reject distance (when not 0) the answer is LM_UNDETERMINED_CLASS.

#include <cstdint>

struct LMAccelerometer;
struct LMClassifier;

constexpr int32_t LM_DEVICE_REMOTE = 0;
constexpr int32_t LM_DEVICE_NUNCHUK = 1;
constexpr int16_t LM_UNDETERMINED_CLASS = -1;

constexpr float LM_START_DELTA = 0.2f;
constexpr float LM_STILL_DELTA = 0.05f;
constexpr int32_t LM_STILL_SAMPLES = 8;
constexpr int32_t LM_MIN_MOTION_SAMPLES = 4;
constexpr int32_t LM_MAX_TRACE_SAMPLES = 512;

// Memory of the kit. Blocks may come back with any alignment; the kit aligns
// inside them. With no callbacks the kit uses the host's allocator.
using LMAllocFunc = void* (*)(uint32_t size);
using LMFreeFunc = void (*)(void* block);
void LMSetMemoryCallbacks(LMAllocFunc alloc, LMFreeFunc free);
// Ends use of the kit: forgets the callbacks. Objects still alive stay valid
// only until the memory behind them goes away; delete them first.
void LMClose();

// Accelerometer objects: null for a bad device or when memory runs out.
LMAccelerometer* LMCreateAccelerometer(int32_t device);
void LMDeleteAccelerometer(LMAccelerometer* acc);
int32_t LMGetDevice(const LMAccelerometer* acc);
// One controller sample, in g.
void LMUpdateAccelerometer(LMAccelerometer* acc, float x, float y, float z);

enum LMLoadResult : int32_t
{
    LM_LOAD_OK = 0,
    LM_LOAD_BAD_MAGIC,
    LM_LOAD_BAD_VERSION,
    LM_LOAD_TRUNCATED,
    LM_LOAD_BAD_COUNT,
    LM_LOAD_BAD_VALUE,
    LM_LOAD_DUPLICATE_ID,
    LM_LOAD_TRAILING_DATA,
    LM_LOAD_NO_MEMORY,
};
const char* LMLoadResultText(LMLoadResult result);

// Builds a classifier from a file's bytes (copied; the buffer may go after).
// Null on bad data, with the reason in `result` (may be null).
LMClassifier* LMCreateClassifierFromBytes(const void* data, uint32_t size, LMLoadResult* result);
// Also stops the classification of every accelerometer using it.
void LMDeleteClassifier(LMClassifier* classifier);
uint16_t LMGetGestureCount(const LMClassifier* classifier);
int16_t LMGetGestureId(const LMClassifier* classifier, uint16_t index); // LM_UNDETERMINED_CLASS if out of range
const char* LMGetGestureName(const LMClassifier* classifier, int16_t id); // null if unknown

// Classification of one device with a classifier: motion detection runs from
// here on. False for null arguments.
bool LMBeginClassification(LMAccelerometer* acc, const LMClassifier* classifier);
void LMEndClassification(LMAccelerometer* acc);

// Whether a motion is under way. `valid` (may be null) gets 1 when the
// current motion, or the last one once it has ended, is long enough to classify.
bool LMIsMotionActive(LMAccelerometer* acc, int16_t* valid);
// Lets LMGetBestGuess answer during the current motion. A new motion starts
// without it.
void LMBeginIntermediateClassification(LMAccelerometer* acc, const LMClassifier* classifier);
// The gesture id that matches best so far: during a motion (with intermediate
// classification on) the partial match, after it the final one, until the
// next motion starts. LM_UNDETERMINED_CLASS when there is none.
int16_t LMGetBestGuess(LMAccelerometer* acc);
// How far the current motion has come through gesture `id`: the trace length
// over the template length, at most 1; 1 for the final guess of an ended
// motion; 0 for an unknown id.
float LMGetMotionProgress(LMAccelerometer* acc, int16_t id);
