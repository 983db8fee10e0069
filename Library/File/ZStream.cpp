/*
 * Inflates or deflates through one zlib stream whose input and output are buffers the caller owns.
 * An open call sets the mode and starts zlib, Read or Write then move data, and Close ends
 * whichever zlib state live names. A zlib error turns the mode to MODE_ERROR, after which Read and
 * Write return 0 until a new open, which closes the old stream first.
 */
#include "Library/File/ZStream.h"

#include <cstring>

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) { return new unsigned char[size_t(items) * size]; }

void ZFree(voidpf, voidpf address) { delete[] static_cast<unsigned char*>(address); }

} // namespace

ZStream::ZStream()
{
    std::memset(&zStream, 0, sizeof(zStream));
    zStream.zalloc = ZAlloc;
    zStream.zfree = ZFree;
    zStream.opaque = this;
}

ZStream::~ZStream() { Close(); }

bool ZStream::OpenRead(unsigned char* src, unsigned n)
{
    zStream.next_in = src;
    zStream.avail_in = n;
    if (mode == MODE_READ)
        return true;
    if (mode != MODE_NONE)
        Close();
    zStream.next_in = src;
    zStream.avail_in = n;
    const int result = inflateInit(&zStream);
    if (result != Z_OK)
    {
        SetError(result);
        return false;
    }
    live = Live::Inflate;
    mode = MODE_READ;
    return true;
}

bool ZStream::OpenWrite(unsigned char* dst, unsigned n, int level)
{
    if (mode != MODE_NONE)
        Close();
    const int result = deflateInit(&zStream, level);
    // Close above may still write the old stream's tail through next_out, so the new buffer is set
    // only after it.
    zStream.next_out = dst;
    zStream.avail_out = n;
    if (result != Z_OK)
    {
        SetError(result);
        return false;
    }
    live = Live::Deflate;
    mode = MODE_WRITE;
    return true;
}

unsigned ZStream::Read(void* dst, unsigned n)
{
    if (n == 0 || mode != MODE_READ)
        return 0;
    zStream.next_out = static_cast<Bytef*>(dst);
    zStream.avail_out = n;
    const int result = inflate(&zStream, Z_SYNC_FLUSH);
    // Running out of input without producing a byte gives Z_BUF_ERROR, which counts as an error
    // here, so the next piece has to come through OpenRead before that.
    if (result != Z_OK && result != Z_STREAM_END)
    {
        SetError(result);
        return 0;
    }
    return n - zStream.avail_out;
}

unsigned ZStream::Write(const void* src, unsigned n)
{
    if (n == 0 || mode != MODE_WRITE)
        return 0;
    zStream.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    zStream.avail_in = n;
    const int result = deflate(&zStream, Z_SYNC_FLUSH);
    if (result != Z_OK)
    {
        SetError(result);
        return 0;
    }
    // Less than n when the output fills first: with 100 bytes given and 30 left over this returns
    // 70.
    return n - zStream.avail_in;
}

bool ZStream::Flush()
{
    if (mode != MODE_WRITE)
        return true;
    const int result = deflate(&zStream, Z_FINISH);
    // Z_OK here means the output buffer filled before the stream's end was written, so only
    // Z_STREAM_END is success.
    if (result != Z_STREAM_END)
    {
        SetError(result);
        return false;
    }
    return true;
}

bool ZStream::Close()
{
    bool ok = Flush();
    // After an error the stream still holds zlib's memory; its end result adds
    // nothing to the error already kept.
    const bool counts = mode != MODE_ERROR;
    int result = Z_OK;
    if (live == Live::Inflate)
        result = inflateEnd(&zStream);
    else if (live == Live::Deflate)
        result = deflateEnd(&zStream);
    live = Live::None;
    if (counts && result != Z_OK)
    {
        lastError = result;
        ok = false;
    }
    mode = MODE_NONE;
    return ok;
}

void ZStream::SetError(int error)
{
    mode = MODE_ERROR;
    lastError = error;
}
