/*
 * Holds a pack, a header followed by a zlib stream, and inflates it into a buffer of the caller.
 * The bytes come from a file the file system already copied into memory, from a block read here,
 * or from memory the caller lends; dataBuffer points at them in each case. Both open methods begin
 * with Close, so an object can be reused.
 */
#include "Library/File/PackFile.h"

#include "Library/Debug/Debug.h"
#include "Library/File/ArchiveFormat.h"
#include "Library/File/FileSystem.h"
#include "Library/File/MemFile.h"
#include "Library/File/ZStream.h"

PackFile::~PackFile() { Close(); }

bool PackFile::OpenFromFile(const char* path)
{
    Close();
    File* opened = FileSystem::Instance().OpenRead(path, FileSystem::OPEN_STANDARD);
    if (!opened)
        return false;
    dataSize = opened->Length();
    if (auto* memory = dynamic_cast<MemFile*>(opened))
    {
        // A small file the file system copied into memory: use its block in place.
        file = opened;
        // The file has to stay open as long as the pack, because dataBuffer points into its block.
        // Close hands it back.
        dataBuffer = memory->GetData();
        ownsDataBuffer = false;
        return true;
    }
    ownedBuffer = new unsigned char[dataSize ? dataSize : 1];
    const unsigned got = opened->Read(ownedBuffer, dataSize);
    FileSystem::Instance().Close(opened);
    dataBuffer = ownedBuffer;
    ownsDataBuffer = true;
    if (got < dataSize)
    {
        Error("PackFile: short read of %s (%u of %u bytes)\n", path, got, dataSize);
        // Forgets the partial data, so a later Decompress reports that there is no pack.
        Close();
        return false;
    }
    return true;
}

bool PackFile::OpenFromMemory(const void* data, unsigned size)
{
    Close();
    // The memory is borrowed, not copied: it must outlive its use here, and Close leaves it alone.
    dataBuffer = static_cast<const unsigned char*>(data);
    dataSize = size;
    return dataBuffer != nullptr;
}

PackFile::Header PackFile::GetHeader() const
{
    Header header;
    if (!dataBuffer || dataSize < HEADER_SIZE)
        return header;
    header.magicWord = ArchiveFormat::ReadU32(dataBuffer);
    header.compressionMethod = ArchiveFormat::ReadU32(dataBuffer + 4);
    header.uncompressedLength = ArchiveFormat::ReadU32(dataBuffer + 8);
    header.compressedLength = ArchiveFormat::ReadU32(dataBuffer + 12);
    return header;
}

bool PackFile::Decompress(unsigned char* dst)
{
    if (!dataBuffer || dataSize < HEADER_SIZE)
    {
        Error("PackFile: no pack to decompress\n");
        return false;
    }
    const Header header = GetHeader();
    // The stated compressed length may not reach past the pack's bytes.
    const unsigned available = dataSize - HEADER_SIZE;
    if (header.compressedLength > available)
    {
        Error("PackFile: compressed length %u passes the end of the pack (%u bytes)\n", header.compressedLength,
              available);
        return false;
    }
    // An empty pack succeeds without starting zlib or touching dst.
    if (header.uncompressedLength == 0)
        return true;
    ZStream stream;
    // zlib takes a non-const input pointer; it only reads through it.
    if (!stream.OpenRead(const_cast<unsigned char*>(dataBuffer) + HEADER_SIZE, header.compressedLength))
        return false;
    // dst needs room for uncompressedLength bytes, which the caller can learn from GetHeader
    // beforehand. When the stream ends early the call fails, and dst may already hold part of the
    // output.
    const unsigned produced = stream.Read(dst, header.uncompressedLength);
    stream.Close();
    if (produced != header.uncompressedLength)
    {
        Error("PackFile: the stream gives %u of %u bytes\n", produced, header.uncompressedLength);
        return false;
    }
    return true;
}

void PackFile::Close()
{
    // Closing the file also frees the block dataBuffer may point into, so the pointers are cleared
    // right after. That also makes a second Close harmless, as when the destructor follows an
    // explicit one.
    if (file)
        FileSystem::Instance().Close(file);
    file = nullptr;
    delete[] ownedBuffer;
    ownedBuffer = nullptr;
    dataBuffer = nullptr;
    dataSize = 0;
    ownsDataBuffer = false;
}
