#pragma once
// Second base of the files that can read in the background (the disc file and
// archive entries on the disc). Found by a dynamic cast from File*.

class IAsyncFile
{
public:
    virtual ~IAsyncFile() = default;
    // Starts a read of n bytes at the current position.
    virtual bool BeginRead(void* dst, unsigned n) = 0;
    // Waits for the read, advances the position and returns the byte count.
    virtual unsigned EndRead() = 0;
    virtual bool IsFinished() = 0;
    // Bytes of the running read that have arrived so far.
    virtual unsigned GetBytesRead() = 0;
};
