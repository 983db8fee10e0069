// Classifier loading and trace matching of the motion kit stand-in.
#include "Console/Kits/Motion/MotionKitInternal.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Big-endian reads that never pass the end of the buffer.
class Reader
{
public:
    Reader(const uint8_t* d, uint32_t s) : data(d), size(s) {}

    // Comparing against the remainder instead of computing pos + bytes keeps a huge count from
    // wrapping around. Since pos never passes size, the subtraction cannot underflow.
    bool Has(uint32_t bytes) const { return bytes <= size - pos; }
    uint32_t Remaining() const { return size - pos; }

    // As with the other reads, a failure changes neither pos nor the output.
    bool U8(uint8_t& out)
    {
        if (!Has(1))
            return false;
        out = data[pos++];
        return true;
    }
    bool U16(uint16_t& out)
    {
        if (!Has(2))
            return false;
        out = static_cast<uint16_t>((data[pos] << 8) | data[pos + 1]);
        pos += 2;
        return true;
    }
    bool U32(uint32_t& out)
    {
        if (!Has(4))
            return false;
        // Each byte is widened to unsigned before shifting, because a byte of 0x80 or more shifted
        // by 24 would not fit a signed int.
        out = (uint32_t{data[pos]} << 24) | (uint32_t{data[pos + 1]} << 16) | (uint32_t{data[pos + 2]} << 8) |
              uint32_t{data[pos + 3]};
        pos += 4;
        return true;
    }
    bool F32(float& out)
    {
        uint32_t bits = 0;
        if (!U32(bits))
            return false;
        // Copies the bit pattern instead of converting the number: bytes 41 20 00 00 become
        // 0x41200000, which is 10.0f.
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }
    bool Bytes(void* out, uint32_t count)
    {
        if (!Has(count))
            return false;
        std::memcpy(out, data + pos, count);
        pos += count;
        return true;
    }
    bool Skip(uint32_t count)
    {
        if (!Has(count))
            return false;
        pos += count;
        return true;
    }

private:
    const uint8_t* data;
    uint32_t size;
    uint32_t pos = 0;
};

// Three 4-byte floats: x, y and z.
constexpr uint32_t kSampleBytes = 12;

bool ValidSample(float v)
{
    return std::isfinite(v) && v >= -LM_MAX_SAMPLE_VALUE && v <= LM_MAX_SAMPLE_VALUE;
}

// On success the reader stands at the first gesture. Fewer than 4 bytes count as truncated, but a
// wrong magic is reported before the length of the remaining header is looked at.
LMLoadResult ReadHeader(Reader& r, uint16_t& count, float& reject)
{
    char magic[4];
    if (!r.Bytes(magic, 4))
        return LM_LOAD_TRUNCATED;
    if (std::memcmp(magic, LM_FILE_MAGIC, 4) != 0)
        return LM_LOAD_BAD_MAGIC;
    uint16_t version = 0;
    if (!r.U16(version) || !r.U16(count) || !r.F32(reject))
        return LM_LOAD_TRUNCATED;
    if (version != LM_FILE_VERSION)
        return LM_LOAD_BAD_VERSION;
    // The upper limit also keeps the ids array in Validate from overrunning.
    if (count == 0 || count > LM_MAX_GESTURES)
        return LM_LOAD_BAD_COUNT;
    // A NaN would fail the comparisons in Classify and silently turn rejection off.
    if (!std::isfinite(reject) || reject < 0.0f)
        return LM_LOAD_BAD_VALUE;
    return LM_LOAD_OK;
}

// First pass: checks every field and counts the samples, allocating nothing.
LMLoadResult Validate(Reader r, uint32_t& totalSamples)
{
    // r is a copy, so the caller's reader stays at the start and can serve the second pass.
    uint16_t count = 0;
    float reject = 0.0f;
    if (LMLoadResult header = ReadHeader(r, count, reject); header != LM_LOAD_OK)
        return header;
    int16_t ids[LM_MAX_GESTURES];
    totalSamples = 0;
    for (uint16_t g = 0; g < count; ++g)
    {
        uint16_t id = 0;
        uint8_t nameLength = 0;
        if (!r.U16(id) || !r.U8(nameLength))
            return LM_LOAD_TRUNCATED;
        // Tested while still unsigned: 65535 would turn into -1 after the cast.
        if (id > static_cast<uint16_t>(LM_MAX_GESTURE_ID))
            return LM_LOAD_BAD_VALUE;
        if (nameLength == 0 || nameLength > LM_MAX_NAME_LENGTH)
            return LM_LOAD_BAD_COUNT;
        // Ids must be unique because FindGesture stops at the first match. Only the first g
        // entries of ids are filled at this point.
        for (uint16_t k = 0; k < g; ++k)
            if (ids[k] == static_cast<int16_t>(id))
                return LM_LOAD_DUPLICATE_ID;
        ids[g] = static_cast<int16_t>(id);
        uint16_t samples = 0;
        if (!r.Skip(nameLength) || !r.U16(samples))
            return LM_LOAD_TRUNCATED;
        if (samples < LM_MIN_TEMPLATE_SAMPLES || samples > LM_MAX_TEMPLATE_SAMPLES)
            return LM_LOAD_BAD_COUNT;
        // Checking the whole block once, 48 bytes for 4 samples, lets the loop below ignore the
        // result of F32.
        if (!r.Has(uint32_t{samples} * kSampleBytes))
            return LM_LOAD_TRUNCATED;
        for (uint32_t v = 0; v < uint32_t{samples} * 3; ++v)
        {
            float value = 0.0f;
            r.F32(value);
            if (!ValidSample(value))
                return LM_LOAD_BAD_VALUE;
        }
        // Cannot overflow: at most 64 gestures of 512 samples, 32768 in total.
        totalSamples += samples;
    }
    if (r.Remaining() != 0)
        return LM_LOAD_TRAILING_DATA;
    return LM_LOAD_OK;
}

// Linear interpolation of the trace at position t (0..length-1).
LMVec SampleAt(const LMVec* trace, int32_t length, float t)
{
    // The trace must hold at least one sample, as trace[0] is read even here.
    if (length <= 1 || t <= 0.0f)
        return trace[0];
    // Keeps trace[i + 1] below within the trace, also when rounding pushes t slightly past the
    // end.
    if (t >= static_cast<float>(length - 1))
        return trace[length - 1];
    // For t = 2.25, i is 2 and f is 0.25: a quarter of the way from trace[2] to trace[3].
    const int32_t i = static_cast<int32_t>(t);
    const float f = t - static_cast<float>(i);
    const LMVec& a = trace[i];
    const LMVec& b = trace[i + 1];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// No square root is taken, so the reject distance is in squared units too.
float SquaredDistance(const LMVec& a, const LMVec& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

namespace MotionKit {

const LMGesture* FindGesture(const LMClassifier* classifier, int16_t id)
{
    if (!classifier)
        return nullptr;
    for (uint16_t g = 0; g < classifier->count; ++g)
        if (classifier->gestures[g].id == id)
            return &classifier->gestures[g];
    return nullptr;
}

// Mean squared distance between trace and template; length must be positive. A partial trace no
// longer than the template is compared one to one with the template's beginning. Otherwise the
// trace is stretched or squeezed to the template's n points.
float TraceDistance(const LMVec* trace, int32_t length, const LMGesture& gesture, bool partial)
{
    const int32_t n = gesture.sampleCount;
    float sum = 0.0f;
    if (partial && length <= n)
    {
        for (int32_t i = 0; i < length; ++i)
            sum += SquaredDistance(trace[i], gesture.samples[i]);
        return sum / static_cast<float>(length);
    }
    // With 5 trace samples and 9 template samples the step is 0.5, so j = 8 lands on t = 4, the
    // last sample. The loader's minimum of 4 template samples keeps n - 1 above zero.
    const float step = static_cast<float>(length - 1) / static_cast<float>(n - 1);
    for (int32_t j = 0; j < n; ++j)
        sum += SquaredDistance(SampleAt(trace, length, step * static_cast<float>(j)), gesture.samples[j]);
    return sum / static_cast<float>(n);
}

int16_t Classify(const LMClassifier* classifier, const LMVec* trace, int32_t length, bool partial)
{
    if (!classifier || length < LM_MIN_MOTION_SAMPLES)
        return LM_UNDETERMINED_CLASS;
    int16_t best = LM_UNDETERMINED_CLASS;
    float bestDistance = 0.0f;
    for (uint16_t g = 0; g < classifier->count; ++g)
    {
        const float d = TraceDistance(trace, length, classifier->gestures[g], partial);
        // The first gesture is taken whatever its distance. On a tie the earlier gesture stays.
        if (best == LM_UNDETERMINED_CLASS || d < bestDistance)
        {
            best = classifier->gestures[g].id;
            bestDistance = d;
        }
    }
    // A best distance equal to the limit is still accepted; a limit of 0 disables the test.
    if (classifier->rejectDistance > 0.0f && bestDistance > classifier->rejectDistance)
        return LM_UNDETERMINED_CLASS;
    return best;
}

} // namespace MotionKit

const char* LMLoadResultText(LMLoadResult result)
{
    switch (result)
    {
    case LM_LOAD_OK: return "ok";
    case LM_LOAD_BAD_MAGIC: return "not a motion classifier (bad magic)";
    case LM_LOAD_BAD_VERSION: return "unsupported classifier version";
    case LM_LOAD_TRUNCATED: return "file is truncated";
    case LM_LOAD_BAD_COUNT: return "a count or length is out of range";
    case LM_LOAD_BAD_VALUE: return "a value is out of range";
    case LM_LOAD_DUPLICATE_ID: return "two gestures share an id";
    case LM_LOAD_TRAILING_DATA: return "unexpected bytes after the last gesture";
    case LM_LOAD_NO_MEMORY: return "out of memory";
    }
    return "unknown error";
}

// Validates everything first, then fills a single allocation in a second pass. The input bytes
// must not change during the call. Returns null on failure, with the reason in result if one was
// passed.
LMClassifier* LMCreateClassifierFromBytes(const void* data, uint32_t size, LMLoadResult* result)
{
    LMLoadResult dummy = LM_LOAD_OK;
    LMLoadResult& status = result ? *result : dummy;
    if (!data)
    {
        status = LM_LOAD_TRUNCATED;
        return nullptr;
    }
    const Reader reader(static_cast<const uint8_t*>(data), size);
    uint32_t totalSamples = 0;
    status = Validate(reader, totalSamples);
    if (status != LM_LOAD_OK)
        return nullptr;

    Reader r = reader;
    uint16_t count = 0;
    float reject = 0.0f;
    ReadHeader(r, count, reject);
    // One block holds the classifier, then its gestures, then the samples of all gestures. Two
    // gestures with 10 and 20 samples need 30 LMVec at the end.
    const size_t bytes = sizeof(LMClassifier) + count * sizeof(LMGesture) + totalSamples * sizeof(LMVec);
    void* block = MotionKit::Alloc(bytes);
    if (!block)
    {
        status = LM_LOAD_NO_MEMORY;
        return nullptr;
    }
    auto* classifier = new (block) LMClassifier{count, reject, nullptr};
    auto* gestures = reinterpret_cast<LMGesture*>(classifier + 1);
    // Value initialization zeroes the name, which supplies the terminator that neither the file
    // nor Bytes provides.
    for (uint16_t g = 0; g < count; ++g)
        new (&gestures[g]) LMGesture{};
    auto* samples = reinterpret_cast<LMVec*>(gestures + count);
    for (uint32_t i = 0; i < totalSamples; ++i)
        new (&samples[i]) LMVec{};
    classifier->gestures = gestures;
    for (uint16_t g = 0; g < count; ++g)
    {
        LMGesture& gesture = gestures[g];
        uint16_t id = 0;
        uint8_t nameLength = 0;
        // Read results are ignored from here on because Validate has already walked the same
        // bytes.
        r.U16(id);
        r.U8(nameLength);
        gesture.id = static_cast<int16_t>(id);
        r.Bytes(gesture.name, nameLength);
        r.U16(gesture.sampleCount);
        for (uint16_t i = 0; i < gesture.sampleCount; ++i)
        {
            r.F32(samples[i].x);
            r.F32(samples[i].y);
            r.F32(samples[i].z);
        }
        gesture.samples = samples;
        // The next gesture's template starts directly behind this one.
        samples += gesture.sampleCount;
    }
    return classifier;
}

void LMDeleteClassifier(LMClassifier* classifier)
{
    if (!classifier)
        return;
    // Must come before Free, while the pointer is still valid. Freeing the block also ends the
    // life of gestures, names and samples.
    MotionKit::ForgetClassifier(classifier);
    MotionKit::Free(classifier);
}

uint16_t LMGetGestureCount(const LMClassifier* classifier)
{
    return classifier ? classifier->count : 0;
}

// The index is the position in file order, from 0 to count - 1, not an id.
int16_t LMGetGestureId(const LMClassifier* classifier, uint16_t index)
{
    if (!classifier || index >= classifier->count)
        return LM_UNDETERMINED_CLASS;
    return classifier->gestures[index].id;
}

// The returned name lies inside the classifier's block and is valid only until LMDeleteClassifier;
// an unknown id gives null.
const char* LMGetGestureName(const LMClassifier* classifier, int16_t id)
{
    const LMGesture* gesture = MotionKit::FindGesture(classifier, id);
    return gesture ? gesture->name : nullptr;
}
