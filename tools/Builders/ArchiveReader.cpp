/*
 * Reads an archive held in memory and unpacks it to host files. Parse must succeed first: it
 * checks the tables and each record against the file size and fills the entry list, and Extract
 * relies on those checks without repeating them. The reader keeps a pointer to the caller's bytes,
 * not a copy, so that vector must stay alive and unchanged while entries are extracted. ExtractAll
 * runs Extract over the whole list, and the two host file helpers also serve the builder.
 */
#include "tools/Builders/ArchiveReader.h"

#include "Library/File/ArchiveFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// text.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool ArchiveReader::Entry::IsCompressed() const { return (flags & ArchiveFormat::FLAG_COMPRESSED) != 0; }

bool ArchiveReader::Parse(const std::vector<unsigned char>& bytes, std::string* error)
{
    using namespace ArchiveFormat;
    file = &bytes;
    entries.clear();
    // The sums and products below use 64 bits: two 32-bit header values multiplied or added cannot
    // wrap there and slip past a check.
    const uint64_t size = bytes.size();
    if (size < HEADER_SIZE)
        return Fail(error, "shorter than the header");
    const unsigned char* b = bytes.data();
    if (ReadU32(b + HEADER_MAGIC) != MAGIC)
        return Fail(error, "wrong magic");
    const uint64_t count = ReadU32(b + HEADER_ENTRY_COUNT);
    const uint64_t tableSize = ReadU32(b + HEADER_ENTRY_TABLE_SIZE);
    const uint64_t stride = ReadU32(b + HEADER_ENTRY_STRIDE);
    const uint64_t pathSize = ReadU32(b + HEADER_PATH_TABLE_SIZE);
    if (HEADER_SIZE + pathSize + tableSize > size)
        return Fail(error, "tables pass the end of the file");
    // The stride is not checked when there are no entries. A table longer than count * stride is
    // accepted and its tail ignored.
    if (count > 0 && (stride < ENTRY_MIN_STRIDE || count * stride > tableSize))
        return Fail(error, "entry table too small for its entries");
    dataStart = static_cast<uint32_t>(HEADER_SIZE + pathSize + tableSize);
    const uint64_t dataLength = size - dataStart;
    const unsigned char* paths = b + HEADER_SIZE;
    const unsigned char* table = paths + pathSize;
    for (uint64_t i = 0; i < count; ++i)
    {
        const unsigned char* rec = table + i * stride;
        Entry e;
        e.hash = ReadU32(rec + ENTRY_HASH);
        const uint32_t pathOffset = ReadU32(rec + ENTRY_PATH_OFFSET);
        e.dataOffset = ReadU32(rec + ENTRY_DATA_OFFSET);
        e.dataLength = ReadU32(rec + ENTRY_DATA_LENGTH);
        e.uncompressedLength = ReadU32(rec + ENTRY_UNCOMPRESSED_LENGTH);
        e.flags = ReadU32(rec + ENTRY_FLAGS);
        // The offset test comes first so that the length given to memchr is above zero. Finding a
        // zero inside the table lets the name be read as a C string below.
        if (pathOffset >= pathSize || !std::memchr(paths + pathOffset, 0, pathSize - pathOffset))
            return Fail(error, "entry " + std::to_string(i) + ": bad directory name");
        // Relies on ENTRY_MIN_STRIDE being no smaller than ENTRY_NAME, as the subtraction is
        // unsigned.
        const size_t nameRoom = stride - ENTRY_NAME;
        const void* nameEnd = std::memchr(rec + ENTRY_NAME, 0, nameRoom);
        if (!nameEnd)
            return Fail(error, "entry " + std::to_string(i) + ": name not terminated");
        // In a data area of 100 bytes, offset 90 with length 10 passes and length 11 fails.
        if (uint64_t(e.dataOffset) + e.dataLength > dataLength)
            return Fail(error, "entry " + std::to_string(i) + ": data outside the data area");
        if (!e.IsCompressed() && e.dataLength != e.uncompressedLength)
            return Fail(error, "entry " + std::to_string(i) + ": stored entry with two lengths");
        // The directory name carries its own trailing delimiter, so the two parts are joined
        // without adding one.
        e.path = reinterpret_cast<const char*>(paths + pathOffset);
        e.path += reinterpret_cast<const char*>(rec + ENTRY_NAME);
        entries.push_back(std::move(e));
    }
    return true;
}

bool ArchiveReader::Extract(const Entry& entry, std::vector<unsigned char>& out, bool inflate,
                            std::string* error) const
{
    const unsigned char* stored = file->data() + dataStart + entry.dataOffset;
    if (!inflate || !entry.IsCompressed())
    {
        // With `inflate` false a compressed entry comes out as its raw zlib stream.
        out.assign(stored, stored + entry.dataLength);
        return true;
    }
    out.assign(entry.uncompressedLength, 0);
    // Goes in as the room available and comes back as the bytes produced. A stream that is too
    // long makes uncompress fail; one that is too short returns Z_OK, and the size comparison
    // catches it.
    uLongf size = entry.uncompressedLength;
    const int result = uncompress(out.data(), &size, stored, entry.dataLength);
    if (result != Z_OK || size != entry.uncompressedLength)
        return Fail(error, entry.path + ": cannot inflate (zlib " + std::to_string(result) + ")");
    return true;
}

namespace {

// A path from an archive may not leave the output folder.
bool IsSafeRelative(const std::string& path)
{
    namespace fs = std::filesystem;
    // Normalising resolves inner steps by text alone: "a/../b" becomes "b" and passes, "a/../../b"
    // becomes "../b" and is refused. The root tests also cover Windows forms such as "C:x", which
    // has a drive but is not absolute.
    const fs::path p = fs::path(path).lexically_normal();
    if (p.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return false;
    for (const fs::path& part : p)
        if (part == "..")
            return false;
    return true;
}

std::string HostRelative(std::string path)
{
    // Where '\' is an ordinary character in host names, "..\x" would otherwise count as a single
    // harmless-looking part.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

bool ArchiveReader::ExtractAll(const std::string& dir, std::string* error) const
{
    namespace fs = std::filesystem;
    // All paths are checked before the first write, so one bad path means that nothing is
    // unpacked.
    for (const Entry& e : entries)
        if (!IsSafeRelative(HostRelative(e.path)))
            return Fail(error, "entry outside the output folder: " + e.path);
    for (const Entry& e : entries)
    {
        std::vector<unsigned char> content;
        if (!Extract(e, content, true, error))
            return false;
        const fs::path target = fs::path(dir) / HostRelative(e.path);
        std::error_code ec;
        // The error code is not examined here: if the folder is missing afterwards, opening the
        // target fails and is reported below.
        fs::create_directories(target.parent_path(), ec);
        if (!WriteHostFile(target.string(), content))
            return Fail(error, "cannot write " + target.string());
    }
    return true;
}

bool ReadHostFile(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // A file that cannot be opened leaves `out` as it was; after a read error it holds the part
    // read so far.
    out.clear();
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and has to be
    // asked before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteHostFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write.
    return std::fclose(f) == 0 && ok;
}
