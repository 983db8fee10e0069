#pragma once
// Vertex positions held in a buffer someone else owns (a model's vertex
// stream): three floats per vertex at a fixed stride, readable while locked.

class PositionSource
{
public:
    virtual ~PositionSource() = default;

    // Vertices in the buffer.
    virtual int GetPositionCount() const = 0;
    // Bytes from one position to the next; 0 when there are no positions of
    // three floats (the reason is reported).
    virtual int GetPositionStride() const = 0;
    // The first vertex's position, locked for reading; null when it cannot be
    // read (then not locked).
    virtual const unsigned char* LockPositions() = 0;
    virtual void UnlockPositions() = 0;
};
