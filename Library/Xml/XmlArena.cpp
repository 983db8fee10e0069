#include "Library/Xml/XmlArena.h"

#include "Library/Debug/Debug.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Blocks grow to these sizes; texts stay in moderate blocks so that they fit
// a string heap that is already in use.
constexpr size_t MAX_BLOCK = 64u << 10;
constexpr size_t MAX_TEXT_BLOCK = 16u << 10;
// A text longer than this gets a block of its own rather than wasting the
// rest of the current one.
constexpr size_t OWN_TEXT_BLOCK = MAX_TEXT_BLOCK / 4;

size_t RoundUp(size_t bytes, size_t alignment)
{
    return (bytes + alignment - 1) & ~(alignment - 1);
}

} // namespace

struct XmlArena::Block
{
    Block* next;
};

struct XmlArena::TextBlock
{
    String text;
    TextBlock* next;
};

XmlArena* XmlArena::Create(size_t documentBytes)
{
    // A node's parts take about twice the bytes of its markup; its texts less
    // than the markup. The arena itself goes first into its first block.
    XmlArena staging;
    staging.blockSize = documentBytes ? std::clamp(2 * documentBytes, size_t(1024), MAX_BLOCK) : 512;
    staging.textBlockSize = documentBytes ? std::clamp(documentBytes / 2, size_t(64), MAX_TEXT_BLOCK) : 128;
    if (!staging.AddBlock(sizeof(XmlArena)))
        return nullptr;
    void* place = staging.Allocate(sizeof(XmlArena));
    return new (place) XmlArena(staging);
}

void XmlArena::Release()
{
    if (references > 1)
    {
        --references;
        return;
    }
    for (TextBlock* text = texts; text != nullptr; text = text->next)
        text->text.~String();
    // The arena lies in its oldest block: nothing of it is read after that.
    Block* block = blocks;
    while (block != nullptr)
    {
        Block* older = block->next;
        ::operator delete(block);
        block = older;
    }
}

bool XmlArena::AddBlock(size_t bytes)
{
    const size_t header = RoundUp(sizeof(Block), ALIGNMENT);
    const size_t size = std::max(blockSize, header + RoundUp(bytes, ALIGNMENT));
    void* memory = ::operator new(size, std::nothrow);
    if (memory == nullptr)
    {
        Error("XML tree: out of memory (%zu bytes)\n", size);
        return false;
    }
    Block* block = static_cast<Block*>(memory);
    block->next = blocks;
    blocks = block;
    next = static_cast<char*>(memory) + header;
    room = size - header;
    blockSize = std::min(2 * blockSize, MAX_BLOCK);
    return true;
}

void* XmlArena::Allocate(size_t bytes)
{
    bytes = RoundUp(bytes, ALIGNMENT);
    if (bytes > room && !AddBlock(bytes))
        return nullptr;
    void* memory = next;
    next += bytes;
    room -= bytes;
    return memory;
}

char* XmlArena::AllocateText(size_t bytes, int& kind)
{
    if (bytes > textRoom)
    {
        const bool own = bytes > OWN_TEXT_BLOCK;
        const size_t size = own ? bytes : std::max(textBlockSize, bytes);
        if (size > 0x7FFFFFF0u)
            return nullptr;
        TextBlock* block = AllocateArray<TextBlock>(1);
        if (block == nullptr)
            return nullptr;
        new (block) TextBlock{String(), nullptr};
        block->text.Alloc(static_cast<unsigned>(size));
        if (block->text.GetPointer() == nullptr)
        {
            block->text.~String();
            return nullptr;
        }
        if (own && texts != nullptr)
        {
            // The current block keeps its room for the texts that follow.
            block->next = texts->next;
            texts->next = block;
            kind = block->text.GetBlockKind();
            return &block->text[0];
        }
        block->next = texts;
        texts = block;
        textNext = &block->text[0];
        textRoom = size;
        textKind = block->text.GetBlockKind();
        if (!own)
            textBlockSize = std::min(2 * textBlockSize, MAX_TEXT_BLOCK);
    }
    kind = textKind;
    char* text = textNext;
    textNext += bytes;
    textRoom -= bytes;
    return text;
}

XmlText XmlArena::Copy(const char* text, size_t length)
{
    length = text != nullptr ? strnlen(text, length) : 0;
    if (length == 0)
        return XmlText();
    int kind = -1;
    char* copy = AllocateText(length + 1, kind);
    if (copy == nullptr)
        return XmlText();
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return XmlText(copy, static_cast<unsigned>(length), kind);
}
