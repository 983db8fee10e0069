#pragma once
// A cursor over a byte buffer for binary formats. The stream never owns the
// buffer. Multi-byte values are read in the console's byte order
// (big-endian); with fixEndianess set they are read the other way round.
// Decoding never changes the buffer, so reading the same bytes twice gives
// the same value.
//
// Every read and write is checked against the size: a read past the end
// delivers zeros (and no bytes), a write past the end stores nothing, the
// cursor stops at the end and the stream remembers the overrun. Readers of a
// format test HasOverrun() (or the bytes left) instead of trusting the file.

#include <cstdint>

class ByteStream
{
public:
    ByteStream(unsigned char* data, int size, bool fixEndianess);

    uint32_t ReadU32();
    int ReadInt();
    uint16_t ReadU16();
    uint8_t ReadU8();
    bool ReadBool();
    float ReadFloat();
    // Copies n bytes; past the end only what is left is copied and the rest
    // of dst is zeroed. Returns the number of bytes copied.
    int ReadBuffer(unsigned char* dst, int n);

    // Returns the number of bytes stored.
    int Write(const unsigned char* src, int n);
    int Write(const char* src, int n);
    int Write(unsigned char value);

    void Advance(int n);
    void Skip(unsigned n);

    int GetSize() const { return size; }
    int GetPosition() const { return position; }
    int GetBytesLeft() const { return size - position; }
    unsigned char* GetCurrentData() const { return data + position; }
    unsigned char* GetData() const { return data; }
    bool IsFixingEndianess() const { return fixEndianess; }

    // True once a read, write or move went past the end.
    bool HasOverrun() const { return overrun; }
    void ClearOverrun() { overrun = false; }

    // Moves the stream to another buffer keeping the cursor (used when a
    // writer grows its buffer). The cursor is clamped to the new size.
    void Rebind(unsigned char* newData, int newSize);
    void SetPosition(int newPosition);

private:
    // True when n bytes can be taken at the cursor; marks the overrun and
    // moves the cursor to the end otherwise.
    bool Take(int n);

    unsigned char* data;
    int position = 0;
    int size;
    bool fixEndianess;
    bool overrun = false;
};
