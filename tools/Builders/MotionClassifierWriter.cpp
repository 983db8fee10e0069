#include "tools/Builders/MotionClassifierWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Big-endian appends. Kept private: a shared byte writer would replace it.
class Writer
{
public:
    explicit Writer(std::vector<uint8_t>& o) : out(o) {}
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }
    void F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }

private:
    std::vector<uint8_t>& out;
};

} // namespace

std::vector<uint8_t> WriteMotionClassifier(const MotionClassifierDesc& desc)
{
    std::vector<uint8_t> bytes;
    Writer w(bytes);
    w.Bytes("ZMCL", 4);
    w.U16(desc.version);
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
    return bytes;
}
