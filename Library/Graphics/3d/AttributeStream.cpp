/*
 * Hands out locked windows onto vertex or index data and moves elements between the host's byte
 * order and the big-endian pipe order. Fill and Extract both run through Transfer, which locks the
 * range, picks the bulk copy, the per-element copy or the type conversion from the two
 * descriptions, and unlocks again. A lock borrows a record from one fixed pool shared by every
 * stream and guarded by its own mutex, and the outermost Unlock gives it back. The device is
 * called outside that mutex.
 */
#include "Library/Graphics/3d/AttributeStream.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace
{

// The lock records of all streams. Streams are made by loading code on the
// loader thread and locked on the main thread, so the pool takes a lock of
// its own rather than trusting the safe-state protocol of every caller.
struct LockPool
{
    // Guards the lists and both counters below. It is not recursive, so nothing that holds it may
    // call Lock, Unlock or the counter getters.
    std::mutex mutex;
    AttributeStream::LockData records[AttributeStream::LOCK_POOL_SIZE];
    // Singly linked: only next has a meaning while a record is here.
    AttributeStream::LockData* freeList = nullptr;
    // Doubly linked, so that Unlock can take a record out of the middle without searching for its
    // predecessor.
    AttributeStream::LockData* usedList = nullptr;
    int streamCount = 0;
    int inUse = 0;

    // Expects the caller to hold the mutex and no record to be in use, since every record is
    // wiped. Each one is pushed at the head, so the last array element is the first to be handed
    // out.
    void Create()
    {
        freeList = nullptr;
        usedList = nullptr;
        for (AttributeStream::LockData& r : records)
        {
            r = AttributeStream::LockData();
            r.next = freeList;
            freeList = &r;
        }
        inUse = 0;
    }
};

// A function-local static is built on the first call, and the language makes that first call
// thread-safe, so the loader and main threads may race to it.
LockPool& Pool()
{
    static LockPool pool;
    return pool;
}

// When this is true, host order and pipe order are the same and the swaps below have nothing to
// do.
constexpr bool kHostIsBig = std::endian::native == std::endian::big;

// Reads or writes one value of `bytes` bytes, pipe order when `pipe`.
uint32_t LoadRaw(const unsigned char* p, int bytes, bool pipe)
{
    uint32_t v = 0;
    const bool big = pipe || kHostIsBig;
    for (int i = 0; i < bytes; ++i)
    {
        // In big order the first byte gets the highest shift: bytes 12 34 (hex) with bytes = 2
        // give 0x1234, while little order gives 0x3412.
        const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
        v |= static_cast<uint32_t>(p[i]) << shift;
    }
    return v;
}

void StoreRaw(unsigned char* p, uint32_t v, int bytes, bool pipe)
{
    const bool big = pipe || kHostIsBig;
    for (int i = 0; i < bytes; ++i)
    {
        const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
        // The cast keeps the low eight bits, so a negative value narrowed to two bytes stays
        // correct two's complement: -2 arrives as 0xFFFFFFFE and is stored in pipe order as FF FE.
        p[i] = static_cast<unsigned char>(v >> shift);
    }
}

// Reverses each component of `bytes` bytes (a no-op on a big-endian host).
void SwapComponents(unsigned char* p, int length, int componentSize)
{
    if (kHostIsBig || componentSize < 2)
        return;
    // Only whole components are touched; a tail shorter than componentSize keeps its order.
    for (int i = 0; i + componentSize <= length; i += componentSize)
    {
        // The indices meet in the middle: for four bytes, 0 swaps with 3 and 1 with 2, so 11 22 33
        // 44 becomes 44 33 22 11.
        for (int a = 0, b = componentSize - 1; a < b; ++a, --b)
        {
            const unsigned char t = p[i + a];
            p[i + a] = p[i + b];
            p[i + b] = t;
        }
    }
}

float LoadFloat(const unsigned char* p, bool pipe)
{
    // The bytes are assembled as an integer first, so p needs no float alignment and the value
    // becomes a float only once its order is right.
    return std::bit_cast<float>(LoadRaw(p, 4, pipe));
}

// value x mul truncated towards zero, clamped to lo..hi (NaN gives 0).
int32_t ScaleClamp(float value, float mul, int32_t lo, int32_t hi)
{
    // Computed in double because INT32_MAX has no exact float form; in float the upper limit would
    // round up to 2^31 and the final cast could overflow.
    const double v = static_cast<double>(value) * static_cast<double>(mul);
    // NaN fails both comparisons below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(v))
        return 0;
    // The limits are settled before the cast, so the cast sees only values strictly between them.
    // With mul 16384 and hi 32767, 1.5 gives 24576 and 2.0 (32768) gives 32767.
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<int32_t>(v);
}

// (int)(255 x value) without clamping to a byte; saturated to int range so
// that wild inputs stay defined.
uint32_t ColorChannel(float value)
{
    // Truncation means 1.0 gives 255 and 0.5 gives 127, not 128.
    return static_cast<uint32_t>(ScaleClamp(value, 255.0f, INT32_MIN, INT32_MAX));
}

} // namespace

// A zero or negative elementCount becomes an empty stream, so the range check in Lock can rely on
// size being at least 0.
AttributeStream::AttributeStream(void* handle_, const AttributeDescription& description_, int elementCount,
                                 bool directData_)
    : handle(handle_), size(elementCount > 0 ? elementCount : 0), directData(directData_),
      description(description_)
{
    LockPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    // The first live stream rebuilds the lists. Once the last stream is gone the count is back at
    // 0, so the next one starts again from a full pool.
    if (pool.streamCount++ == 0)
        pool.Create();
}

AttributeStream::~AttributeStream()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    // The graphics manager would otherwise keep a pointer to a destroyed stream.
    if (graphics.currentIndexStream == this)
        graphics.currentIndexStream = nullptr;
    if (lockData != nullptr)
    {
        // Collapses nested locks to one, so that the single Unlock really releases the range and
        // returns the record. This has to come before the buffer is destroyed, because Unlock
        // still uses the handle.
        lockData->lockCount = 1;
        Unlock();
    }
    if (handleOwner && !directData && handle != nullptr)
    {
        if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
            device->DestroyBuffer(handle);
    }
    // Taken only now because Unlock above takes the same mutex, and holding it there would
    // deadlock.
    LockPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    --pool.streamCount;
}

bool AttributeStream::Lock(int first, int count, LockFlag flag)
{
    if (lockData != nullptr)
    {
        ++lockData->lockCount;
        return true;
    }
    if (count < 0)
        count = size - first;
    // Also catches a start beyond the end after count was derived: with size 10 and first 12,
    // count became -2. A start of exactly 10 gives an empty but valid lock.
    if (first < 0 || count < 0 || first + count > size)
    {
        Error("AttributeStream: lock of %d elements from %d outside the %d of the stream\n", count, first, size);
        return false;
    }
    LockPool& pool = Pool();
    LockData* record = nullptr;
    {
        // The mutex covers just the move from the free to the used list. Afterwards the record
        // belongs to this stream alone, so it is filled in and the device called without holding
        // up other threads.
        std::lock_guard<std::mutex> guard(pool.mutex);
        record = pool.freeList;
        if (record == nullptr)
        {
            Error("AttributeStream: all %d lock records are in use\n", LOCK_POOL_SIZE);
            return false;
        }
        pool.freeList = record->next;
        record->previous = nullptr;
        record->next = pool.usedList;
        if (pool.usedList != nullptr)
            pool.usedList->previous = record;
        pool.usedList = record;
        ++pool.inUse;
    }
    // Offset and size are in bytes from here on: elements 5 to 14 at a stride of 12 give offset 60
    // and size 120.
    record->offset = first * description.stride;
    record->size = count * description.stride;
    record->flag = flag;
    record->lockCount = 1;
    RenderDevice* device = directData ? nullptr : GraphicsManager::Instance().renderDevice;
    // For direct data, or when there is no render device, the handle itself is used as a memory
    // pointer. The result may be null and Lock still returns true, so callers must test
    // GetLockedData and must still call Unlock.
    record->data = device != nullptr ? device->LockBuffer(handle, record->offset, record->size, flag)
                                     : (handle != nullptr ? static_cast<unsigned char*>(handle) + record->offset
                                                          : nullptr);
    lockData = record;
    return true;
}

void AttributeStream::Unlock()
{
    // An Unlock without a lock does nothing, and an inner one only lowers the count.
    if (lockData == nullptr || --lockData->lockCount > 0)
        return;
    LockData* record = lockData;
    lockData = nullptr;
    RenderDevice* device = directData ? nullptr : GraphicsManager::Instance().renderDevice;
    // The record must still be intact here, as the device gets the same offset, size and flag that
    // it was locked with.
    if (device != nullptr)
        device->UnlockBuffer(handle, record->offset, record->size, record->flag);
    LockPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    // A record without a predecessor is the list head, so the head pointer moves instead of a
    // neighbour's link.
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        pool.usedList = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    *record = LockData();
    // Set after the record has been reset, since the reset clears both links.
    record->next = pool.freeList;
    pool.freeList = record;
    --pool.inUse;
}

int AttributeStream::GetLocksInUse()
{
    LockPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    return pool.inUse;
}

int AttributeStream::GetLiveStreamCount()
{
    LockPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    return pool.streamCount;
}

float AttributeStream::CalcMul(int n)
{
    // Keeps the shift in range. The 0 returned here turns values scaled by it into 0, and
    // ConvertElements tests for it before dividing.
    if (n < 0 || n >= 32)
        return 0.0f;
    // Powers of two are exact in a float, so scaling adds no error of its own; n = 14 gives 16384.
    return static_cast<float>(1ull << n);
}

bool AttributeStream::Fill(const void* source, const AttributeDescription& sourceDescription, int first,
                           int count, LockFlag flag)
{
    // The const may be cast away because with HOST_TO_PIPE Transfer only reads through the host
    // pointer.
    return Transfer(const_cast<void*>(source), sourceDescription, first, count, flag, HOST_TO_PIPE);
}

bool AttributeStream::Extract(void* destination, const AttributeDescription& destinationDescription, int first,
                              int count)
{
    return Transfer(destination, destinationDescription, first, count, LOCKFLAG_READONLY, PIPE_TO_HOST);
}

bool AttributeStream::Transfer(void* host, const AttributeDescription& hostDescription, int first, int count,
                               LockFlag flag, CopyDirection direction)
{
    // Resolved before the test for an empty copy, so that -1 from the very end counts as nothing
    // to do. A start beyond the end leaves count negative, and Lock then refuses it.
    if (count < 0)
        count = size - first;
    // An empty copy succeeds without a lock, even with a null host pointer; a null pointer with
    // elements to copy fails.
    if (host == nullptr || count == 0)
        return count == 0;
    if (!Lock(first, count, flag))
        return false;
    void* data = GetLockedData();
    if (data != nullptr)
    {
        // The direction decides which side is read and which description goes with it. Both
        // indices passed below are 0, because the locked data already begins at element first and
        // the host data is taken from its own start.
        const bool filling = direction == HOST_TO_PIPE;
        const void* from = filling ? host : data;
        void* to = filling ? data : host;
        const AttributeDescription& fromDescription = filling ? hostDescription : description;
        const AttributeDescription& toDescription = filling ? description : hostDescription;
        // The copy at once needs the written side packed tightly.
        if (fromDescription.type != toDescription.type)
            ConvertElements(from, fromDescription, 0, to, toDescription, 0, count, direction);
        else if (fromDescription.stride == toDescription.stride &&
                 toDescription.GetAttributeSize() == toDescription.stride)
            CopyAtOnce(from, fromDescription, 0, to, toDescription, 0, count, direction);
        else
            CopyElements(from, fromDescription, 0, to, toDescription, 0, count, direction);
    }
    // Needed even when data is null, because the lock itself succeeded and holds a pool record.
    Unlock();
    return data != nullptr;
}

// The direction goes unnamed because reversing bytes is its own inverse: the same swap serves both
// ways. The strides must be equal and source and destination must not overlap, as memcpy is used.
void AttributeStream::CopyAtOnce(const void* source, const AttributeDescription& sourceDescription,
                                 int sourceIndex, void* destination,
                                 const AttributeDescription& destinationDescription, int destinationIndex,
                                 int count, CopyDirection)
{
    if (count <= 0)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(source) +
                              static_cast<size_t>(sourceIndex) * static_cast<size_t>(sourceDescription.stride) +
                              sourceDescription.startOffset;
    unsigned char* out = static_cast<unsigned char*>(destination) +
                         static_cast<size_t>(destinationIndex) *
                             static_cast<size_t>(destinationDescription.stride) +
                         destinationDescription.startOffset;
    const int bytes = count * destinationDescription.stride;
    std::memcpy(out, in, static_cast<size_t>(bytes));
    // Swaps in the destination after the copy, so the source is left as it was.
    SwapComponents(out, bytes, destinationDescription.GetComponentSize());
}

void AttributeStream::CopyElements(const void* source, const AttributeDescription& sourceDescription,
                                   int sourceIndex, void* destination,
                                   const AttributeDescription& destinationDescription, int destinationIndex,
                                   int count, CopyDirection)
{
    const int sourceSize = sourceDescription.GetAttributeSize();
    const int destinationSize = destinationDescription.GetAttributeSize();
    // The smaller attribute sets the length: three floats (12 bytes) into two (8 bytes) copies 8,
    // and in the other direction the third float of the destination keeps its old content.
    const int bytes = sourceSize < destinationSize ? sourceSize : destinationSize;
    const int componentSize = destinationDescription.GetComponentSize();
    for (int i = 0; i < count; ++i)
    {
        const unsigned char* in =
            static_cast<const unsigned char*>(source) +
            static_cast<size_t>(sourceIndex + i) * static_cast<size_t>(sourceDescription.stride) +
            sourceDescription.startOffset;
        unsigned char* out =
            static_cast<unsigned char*>(destination) +
            static_cast<size_t>(destinationIndex + i) * static_cast<size_t>(destinationDescription.stride) +
            destinationDescription.startOffset;
        std::memmove(out, in, static_cast<size_t>(bytes));
        SwapComponents(out, bytes, componentSize);
    }
}

void AttributeStream::ConvertElements(const void* source, const AttributeDescription& sourceDescription,
                                      int sourceIndex, void* destination,
                                      const AttributeDescription& destinationDescription, int destinationIndex,
                                      int count, CopyDirection direction)
{
    // Exactly one side is in pipe order, so each load and store below gets its own flag rather
    // than a swap afterwards.
    const bool pipeIn = direction == PIPE_TO_HOST;
    const bool pipeOut = direction == HOST_TO_PIPE;
    const AttributeType from = sourceDescription.type;
    const AttributeType to = destinationDescription.type;
    // The count comes from the source, so outside the packed colour cases the destination must
    // have room for as many components.
    const int components = sourceDescription.components;
    const int inSize = sourceDescription.GetComponentSize();
    const int outSize = destinationDescription.GetComponentSize();
    const float outMul = CalcMul(destinationDescription.frac);
    const float inMul = CalcMul(sourceDescription.frac);
    const unsigned char* in = static_cast<const unsigned char*>(source) +
                              static_cast<size_t>(sourceIndex) * static_cast<size_t>(sourceDescription.stride) +
                              sourceDescription.startOffset;
    unsigned char* out = static_cast<unsigned char*>(destination) +
                         static_cast<size_t>(destinationIndex) *
                             static_cast<size_t>(destinationDescription.stride) +
                         destinationDescription.startOffset;

    for (int e = 0; e < count;
         ++e, in += sourceDescription.stride, out += destinationDescription.stride)
    {
        // The three packed forms treat an element as a whole and leave with continue, so they must
        // come before the loop over single components.
        if (from == ATTRIBUTETYPE_FLOAT && to == ATTRIBUTETYPE_U32)
        {
            // The colour packing: r, g, b, a (a = 1 when missing).
            uint32_t c[4] = {0, 0, 0, 255};
            for (int k = 0; k < 4 && k < components; ++k)
                c[k] = ColorChannel(LoadFloat(in + 4 * k, pipeIn));
            if (components < 4)
                c[3] = ColorChannel(1.0f);
            // Red ends up in the top byte: (1, 0.5, 0) without alpha gives 0xFF7F00FF.
            StoreRaw(out, (c[0] << 24) | (c[1] << 16) | (c[2] << 8) | c[3], 4, pipeOut);
            continue;
        }
        if (sourceDescription.usage == ATTRIBUTEUSAGE_COLOR && from == ATTRIBUTETYPE_U32 &&
            to == ATTRIBUTETYPE_U8)
        {
            const uint32_t c = LoadRaw(in, 4, pipeIn);
            // Keeps the top 3, 3 and 2 bits of the lower three bytes and ignores the top byte:
            // 0x00FF8040 gives 0xE0 | 0x10 | 0x01 = 0xF1.
            out[0] = static_cast<unsigned char>(((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) | ((c >> 6) & 0x03));
            continue;
        }
        if (sourceDescription.usage == ATTRIBUTEUSAGE_COLOR && from == ATTRIBUTETYPE_U8 &&
            to == ATTRIBUTETYPE_U32)
        {
            const uint32_t c = in[0];
            // Puts the bits back at the top of their bytes, fills the top byte with FF and leaves
            // the lost low bits 0: 0xF1 gives 0xFFE08040.
            StoreRaw(out, 0xFF000000u | ((c & 0xE0) << 16) | ((c & 0x1C) << 11) | ((c & 0x03) << 6), 4,
                     pipeOut);
            continue;
        }
        for (int k = 0; k < components; ++k)
        {
            const unsigned char* s = in + k * inSize;
            unsigned char* d = out + k * outSize;
            // Integer to integer ignores frac. Narrowing keeps the low 16 bits, so 0x12345 becomes
            // 0x2345 rather than being clamped.
            if (from == ATTRIBUTETYPE_U32 && to == ATTRIBUTETYPE_U16)
                StoreRaw(d, LoadRaw(s, 4, pipeIn) & 0xFFFF, 2, pipeOut);
            else if (from == ATTRIBUTETYPE_U16 && to == ATTRIBUTETYPE_U32)
                StoreRaw(d, LoadRaw(s, 2, pipeIn), 4, pipeOut);
            else if (from == ATTRIBUTETYPE_FLOAT && to == ATTRIBUTETYPE_U16)
                StoreRaw(d, static_cast<uint32_t>(ScaleClamp(LoadFloat(s, pipeIn), outMul, 0, 65535)), 2, pipeOut);
            else if (from == ATTRIBUTETYPE_FLOAT && to == ATTRIBUTETYPE_S16)
                StoreRaw(d, static_cast<uint32_t>(ScaleClamp(LoadFloat(s, pipeIn), outMul, -32768, 32767)), 2,
                         pipeOut);
            else if (from == ATTRIBUTETYPE_FLOAT && to == ATTRIBUTETYPE_U8)
                d[0] = static_cast<unsigned char>(ScaleClamp(LoadFloat(s, pipeIn), outMul, 0, 255));
            else if (from == ATTRIBUTETYPE_FLOAT && to == ATTRIBUTETYPE_S8)
                d[0] = static_cast<unsigned char>(ScaleClamp(LoadFloat(s, pipeIn), outMul, -128, 127));
            else if ((from == ATTRIBUTETYPE_U8 || from == ATTRIBUTETYPE_U16) && to == ATTRIBUTETYPE_FLOAT)
            {
                // Undoes the fixed-point scale of the source: 192 with frac 7 gives 192 / 128 =
                // 1.5. A frac outside 0 to 31 gives 0 instead of a division by zero.
                const float value = static_cast<float>(LoadRaw(s, inSize, pipeIn));
                StoreRaw(d, std::bit_cast<uint32_t>(inMul != 0.0f ? value / inMul : 0.0f), 4, pipeOut);
            }
        }
    }
}
