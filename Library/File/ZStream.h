#pragma once
// A thin stateful zlib inflater or deflater over caller memory (pack files,
// save files). zlib's memory comes from array new under the caller's heap hint.

#include <zlib.h>

class ZStream
{
public:
    enum Mode
    {
        MODE_NONE = 0,
        MODE_READ = 1,
        MODE_WRITE = 2,
        MODE_ERROR = 3,
    };

    ZStream();
    ~ZStream();
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    // Sets the input. Called again in MODE_READ it hands over the next piece of
    // the same stream.
    bool OpenRead(unsigned char* src, unsigned n);
    bool OpenWrite(unsigned char* dst, unsigned n, int level);
    // Bytes produced (Read) or consumed (Write); 0 and MODE_ERROR on a zlib error.
    unsigned Read(void* dst, unsigned n);
    unsigned Write(const void* src, unsigned n);
    // Finishes a write stream; true in other modes.
    bool Flush();
    // Flushes, then ends the zlib stream (also after an error); back to MODE_NONE.
    bool Close();
    void SetError(int error);

    int GetMode() const { return mode; }
    int GetLastError() const { return lastError; }
    unsigned long GetTotalIn() const { return zStream.total_in; }
    unsigned long GetTotalOut() const { return zStream.total_out; }

private:
    enum class Live
    {
        None,
        Inflate,
        Deflate,
    };
    int mode = MODE_NONE;
    int lastError = Z_OK;
    z_stream zStream;
    // Which zlib state is initialised: MODE_ERROR alone does not say.
    Live live = Live::None;
};
