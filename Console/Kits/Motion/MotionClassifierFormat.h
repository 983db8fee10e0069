#pragma once
// The motion classifier file (".lmc") of our motion-recognition kit.
// Big-endian throughout; floats are IEEE 754 single precision.
//
//   offset  size  field
//   0       4     magic "ZMCL"
//   4       2     version, 1
//   6       2     gesture count, 1..LM_MAX_GESTURES
//   8       4     reject distance (float >= 0): a best match whose mean squared
//                 distance is above it is not accepted; 0 accepts every match
//   12            the gestures, one after the other:
//                   2    id (0..32767, unique in the file): the label reported
//                   1    name length, 1..LM_MAX_NAME_LENGTH
//                   n    name bytes (no terminating zero)
//                   2    sample count N, LM_MIN_TEMPLATE_SAMPLES..LM_MAX_TEMPLATE_SAMPLES
//                   12N  the template: N samples of x, y, z acceleration in g
//                        (finite, each within -16..16), one per controller sample
//   The file ends right after the last gesture.

#include <cstdint>

constexpr char LM_FILE_MAGIC[4] = {'Z', 'M', 'C', 'L'};
constexpr uint16_t LM_FILE_VERSION = 1;
constexpr uint32_t LM_FILE_HEADER_SIZE = 12;
constexpr uint16_t LM_MAX_GESTURES = 64;
constexpr uint8_t LM_MAX_NAME_LENGTH = 63;
constexpr uint16_t LM_MIN_TEMPLATE_SAMPLES = 4;
constexpr uint16_t LM_MAX_TEMPLATE_SAMPLES = 512;
constexpr int16_t LM_MAX_GESTURE_ID = 32767;
constexpr float LM_MAX_SAMPLE_VALUE = 16.0f;
