#pragma once
// The memory of an XML tree. A parsed document's nodes, attributes and child
// lists are carved from a few large blocks, and its texts from a few large
// text blocks (Strings, so that during one-time initialisation they come from
// the string heap like every text); a parse allocates per document, not per
// element. Each node that uses the arena holds one reference; the last one
// released frees every block at once.

#include "Library/Xml/XmlAttribute.h"

#include <cstddef>

class XmlArena
{
public:
    // An arena sized for a document of about `documentBytes` bytes (0 for a
    // node built by hand). Null, with a report, when memory runs out.
    static XmlArena* Create(size_t documentBytes);

    void AddReference() { ++references; }
    // Frees the arena with the last reference.
    void Release();

    // Room for `count` objects of T (pointer-aligned, not constructed); null
    // when memory runs out.
    template <class T> T* AllocateArray(size_t count)
    {
        static_assert(alignof(T) <= ALIGNMENT);
        return static_cast<T*>(Allocate(sizeof(T) * count));
    }
    void* Allocate(size_t bytes);

    // A kept copy of a text (cut at a NUL inside it), terminated. The empty
    // text takes no room.
    XmlText Copy(const char* text, size_t length);

private:
    static constexpr size_t ALIGNMENT = alignof(void*) > 8 ? alignof(void*) : 8;

    struct Block;
    struct TextBlock;

    XmlArena() = default;
    ~XmlArena() = default;
    bool AddBlock(size_t bytes);
    char* AllocateText(size_t bytes, int& kind);

    unsigned references = 0;
    Block* blocks = nullptr; // the newest first; the oldest holds the arena itself
    char* next = nullptr;    // free room in the newest block
    size_t room = 0;
    size_t blockSize = 0;       // of the next block
    TextBlock* texts = nullptr; // the one being filled first
    char* textNext = nullptr;
    size_t textRoom = 0;
    int textKind = -1;
    size_t textBlockSize = 0;
};
