/*
 * Serves a byte vector through the plain and the background read interface, which share one
 * position. BeginRead only notes the destination and size; the bytes are copied and the position
 * moves in EndRead, so the destination has to stay valid until then. Seek and a further BeginRead
 * finish a pending read first. Pattern and Deflated make repeatable contents and their zlib form
 * for the tests.
 */
#pragma once
// A file over bytes in memory that behaves as the disc file does for its
// callers: alignment 32, background reads whose EndRead reports the count asked
// even past the end (the bytes beyond are zero), and a log of every read.

#include "Library/File/File.h"
#include "Library/File/IAsyncFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

class FakeDiscFile : public File, public IAsyncFile
{
public:
    // The position is the one before the read, and the size is the count asked, even where fewer
    // real bytes were left.
    struct ReadRecord
    {
        unsigned position;
        unsigned size;
        bool background;
    };

    explicit FakeDiscFile(std::vector<unsigned char> bytes, bool async = true)
        : data(std::move(bytes)), asyncAllowed(async)
    {
    }

    bool Open(const char*, const char*) override { return true; }
    bool Close() override
    {
        ++closeCount;
        return true;
    }
    bool IsValid() override { return true; }
    unsigned Read(void* dst, unsigned n) override
    {
        reads.push_back({pos, n, false});
        Copy(dst, n);
        pos += n;
        return n; // like the disc's direct path: the count asked
    }
    unsigned Write(const void*, unsigned) override { return 0; }
    bool Eof() override { return pos >= data.size(); }
    unsigned Tell() override { return pos; }
    void Seek(unsigned offset, int mode) override
    {
        // A pending read has to copy from the position it was started at, and a relative seek has
        // to count from its end.
        if (pending)
            EndRead();
        if (mode == 0)
            pos = offset;
        else if (mode == 1)
            pos += offset;
        else if (mode == 2)
            pos = static_cast<unsigned>(data.size()) + offset;
        ++seekCount;
    }
    unsigned Length() override { return static_cast<unsigned>(data.size()); }
    unsigned GetAlignment() const override { return 32; }

    bool BeginRead(void* dst, unsigned n) override
    {
        if (!asyncAllowed)
            return false;
        if (pending)
            EndRead();
        reads.push_back({pos, n, true});
        pendingDst = dst;
        pendingSize = n;
        pending = true;
        return true;
    }
    unsigned EndRead() override
    {
        // With nothing pending this repeats the size of the last read, so a caller still gets its
        // count after a Seek has already ended the read.
        if (!pending)
            return pendingSize;
        Copy(pendingDst, pendingSize);
        pos += pendingSize;
        pending = false;
        return pendingSize;
    }
    bool IsFinished() override { return !pending; }
    unsigned GetBytesRead() override { return pending ? 0 : pendingSize; }

    std::vector<unsigned char> data;
    std::vector<ReadRecord> reads;
    unsigned pos = 0;
    int seekCount = 0;
    int closeCount = 0;
    bool asyncAllowed;
    bool pending = false;

private:
    void Copy(void* dst, unsigned n)
    {
        unsigned char* out = static_cast<unsigned char*>(dst);
        // The position may lie past the end, where the unsigned subtraction would wrap to a huge
        // count.
        const unsigned avail = pos < data.size() ? static_cast<unsigned>(data.size()) - pos : 0;
        const unsigned real = std::min(avail, n);
        if (real)
            std::memcpy(out, data.data() + pos, real);
        std::memset(out + real, 0, n - real);
    }
    void* pendingDst = nullptr;
    unsigned pendingSize = 0;
};

// Test data that compresses somewhat, different for each seed.
inline std::vector<unsigned char> Pattern(size_t n, unsigned seed = 1)
{
    std::vector<unsigned char> v(n);
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        // Roughly one byte in seven is noise and the rest cycle through a to m. With seed 1 the
        // first x >> 16 is 16838, which leaves 3 modulo 7, so the first byte is a.
        v[i] = static_cast<unsigned char>((x >> 16) % 7 == 0 ? (x >> 8) : 'a' + (i % 13));
    }
    return v;
}

inline std::vector<unsigned char> Deflated(const std::vector<unsigned char>& data, int level = 9)
{
    // compress2 takes size as the room available and replaces it with the length written, to which
    // the vector is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}
