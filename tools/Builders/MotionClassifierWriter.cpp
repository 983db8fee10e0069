/*
 * Serializes a classifier description front to back through one big-endian writer. Each count or
 * length is clamped once, and the same clamped value is written and then bounds the data after it,
 * so the two agree.
 */
#include "tools/Builders/MotionClassifierWriter.h"

#include "tools/Builders/BigEndianWriter.h"

#include <algorithm>

std::vector<uint8_t> WriteMotionClassifier(const MotionClassifierDesc& desc)
{
    BigEndianWriter w;
    w.Bytes("ZMCL", 4);
    w.U16(desc.version);
    // With 70000 gestures the field says 65535 and the loop below stops there too.
    const size_t count = std::min<size_t>(desc.gestures.size(), 0xFFFF);
    w.U16(static_cast<uint16_t>(count));
    w.F32(desc.rejectDistance);
    for (size_t g = 0; g < count; ++g)
    {
        const MotionGestureTemplate& gesture = desc.gestures[g];
        w.U16(gesture.id);
        const size_t nameLength = std::min<size_t>(gesture.name.size(), 0xFF);
        w.U8(static_cast<uint8_t>(nameLength));
        w.Bytes(gesture.name.data(), nameLength);
        const size_t samples = std::min<size_t>(gesture.samples.size(), 0xFFFF);
        w.U16(static_cast<uint16_t>(samples));
        for (size_t i = 0; i < samples; ++i)
            for (float v : gesture.samples[i])
                w.F32(v);
    }
    return w.Take();
}
