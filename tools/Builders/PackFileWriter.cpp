/*
 * Packs bytes into a zlib stream behind a four-word header, and unpacks them again. BuildPackFile
 * and ReadPackFile must agree on the header's order: the reader takes the lengths from offsets 8
 * and 12.
 */
#include "tools/Builders/PackFileWriter.h"

#include "Library/File/ArchiveFormat.h"
#include "tools/Builders/BigEndianWriter.h"

#include <zlib.h>

std::vector<unsigned char> BuildPackFile(const std::vector<unsigned char>& data, int level)
{
    // The worst-case size to allocate; compress2 then lowers it to the real length, so the stream
    // is written by size and not by the vector's length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> stream(size);
    if (compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        return {};
    BigEndianWriter out;
    out.U32(PackFileFormat::MAGIC)
        .U32(PackFileFormat::METHOD_ZLIB)
        .U32(static_cast<uint32_t>(data.size()))
        .U32(static_cast<uint32_t>(size))
        .Bytes(stream.data(), size);
    return out.Take();
}

bool ReadPackFile(const std::vector<unsigned char>& pack, std::vector<unsigned char>& out, std::string* error)
{
    using ArchiveFormat::ReadU32;
    auto fail = [error](const char* text) {
        if (error)
            *error = text;
        return false;
    };
    // Must come first: the header reads need 16 bytes, and the unsigned subtraction below would
    // wrap on a shorter file.
    if (pack.size() < PackFileFormat::HEADER_SIZE)
        return fail("shorter than the pack header");
    const uint32_t uncompressed = ReadU32(pack.data() + 8);
    const uint32_t compressed = ReadU32(pack.data() + 12);
    if (compressed > pack.size() - PackFileFormat::HEADER_SIZE)
        return fail("compressed length passes the end of the file");
    out.assign(uncompressed, 0);
    uLongf size = uncompressed;
    // A stream that ends early can inflate without an error, so the length produced is compared as
    // well. By now out has already been resized, even if this fails.
    if (uncompress(out.data(), &size, pack.data() + PackFileFormat::HEADER_SIZE, compressed) != Z_OK ||
        size != uncompressed)
        return fail("the zlib stream does not inflate to the stated length");
    return true;
}
