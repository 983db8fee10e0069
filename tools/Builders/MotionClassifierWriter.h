#pragma once
// Writes motion classifier files (".lmc") of the motion-recognition kit
// stand-in, for tests and the demo disc. Layout, big-endian:
//   "ZMCL", version u16 (1), gesture count u16, reject distance f32,
//   then per gesture: id u16, name length u8, name, sample count u16,
//   samples (x, y, z f32 each).
// The writer writes what it is given, also out-of-range values, so that
// tests can build bad files with it; the kit's reader checks everything.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MotionGestureTemplate
{
    uint16_t id = 0;
    std::string name;
    std::vector<std::array<float, 3>> samples; // x, y, z in g, one per controller sample
};

struct MotionClassifierDesc
{
    float rejectDistance = 0.0f; // 0: every best match is accepted
    std::vector<MotionGestureTemplate> gestures;
    uint16_t version = 1;        // other values only to test the reader
};

// The file's bytes. Names longer than 255 bytes are cut at 255 and counts
// above 65535 at 65535 (the fields' widths); the samples written follow the
// count written.
std::vector<uint8_t> WriteMotionClassifier(const MotionClassifierDesc& desc);
