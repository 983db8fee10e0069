/*
 * Collects named byte blocks in memory and lays them out as one archive: header, directory names,
 * entry records, then data. The adding methods all end in Add, which refuses empty names and
 * duplicates, so Build can take the entry list as it stands. Build is const and works out every
 * offset anew, hence it can be called again after further additions. The stride and the directory
 * table must be settled before any data is placed, because alignment counts from the file start
 * and so depends on the size of everything in front.
 */
#include "tools/Builders/ArchiveBuilder.h"

#include "Library/File/ArchiveFormat.h"
#include "Library/File/Filename.h"

#include <zlib.h>

#include "tools/Builders/ArchiveReader.h"
#include "tools/Builders/BigEndianWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>

namespace {

// The engine's name comparison: without case, '/' equal to '\'.
std::string NormalisedPath(std::string_view path)
{
    // Turns "Data\Misc.TXT" into "data/misc.txt". Only ASCII letters are folded, without regard to
    // the locale; other bytes stay as they are. The result serves as a duplicate key, while the
    // entry keeps its own spelling.
    std::string s(path);
    for (char& c : s)
    {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return s;
}

// Length of the directory part including its last delimiter: 5 for "Data/a.txt", 0 for "a.txt".
// For "Data/" it equals the whole length, which is how Add detects a missing name.
size_t DirectoryLength(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Next multiple of `to` at or above v: RoundUp(45, 32) is 76 / 32 * 32 = 64. A `to` of 0 or 1
// means no alignment and also keeps the division away from zero.
size_t RoundUp(size_t v, size_t to) { return to <= 1 ? v : (v + to - 1) / to * to; }

bool Deflate(const std::vector<unsigned char>& in, int level, std::vector<unsigned char>& out)
{
    // compressBound gives the worst case, so the output buffer cannot be too small; compress2 then
    // sets size to the real length and the second resize cuts the rest off.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), level) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

ArchiveBuilder::ArchiveBuilder() = default;

ArchiveBuilder::ArchiveBuilder(const Options& o) : options(o) {}

bool ArchiveBuilder::Add(std::string_view path, const std::vector<unsigned char>& bytes, bool compress)
{
    // This test comes before the insert, so a refused path leaves no key behind.
    if (path.size() == DirectoryLength(path))
        return false;
    // A set of the paths so far: archives of many entries build in linear time.
    if (!keys.insert(NormalisedPath(path)).second)
        return false;
    entries.push_back(Entry{std::string(path), bytes, compress});
    return true;
}

bool ArchiveBuilder::AddText(std::string_view path, std::string_view text, bool compress)
{
    return Add(path, std::vector<unsigned char>(text.begin(), text.end()), compress);
}

// Entries go in one at a time, so a failure part way leaves the files before it added.
bool ArchiveBuilder::AddFolder(const std::string& dir, std::string prefix, bool compressWherePays,
                               std::string* error)
{
    namespace fs = std::filesystem;
    const fs::path root = dir;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
    {
        SetError(error, "not a folder: " + dir);
        return false;
    }
    // Sorted, so that the archive does not depend on the order the folder lists its files.
    std::vector<fs::path> files;
    // An error while listing ends the loop just as the end of the folder does; the test of ec
    // after it tells the two apart.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    if (ec)
    {
        SetError(error, "cannot list " + dir + ": " + ec.message());
        return false;
    }
    std::sort(files.begin(), files.end());

    // The prefix is joined as plain text, so it needs a delimiter of its own. An empty prefix
    // stays empty, which keeps the paths relative.
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += '/';
    for (const fs::path& file : files)
    {
        std::vector<unsigned char> bytes;
        if (!ReadHostFile(file.string(), bytes))
        {
            SetError(error, "cannot read " + file.string());
            return false;
        }
        bool compress = false;
        if (compressWherePays)
        {
            std::vector<unsigned char> packed;
            // The packed bytes serve only for this comparison; Build compresses again at the same
            // level. An empty file stays uncompressed, since even an empty zlib stream takes some
            // bytes.
            compress = Deflate(bytes, options.compressionLevel, packed) && packed.size() < bytes.size();
        }
        const std::string path = prefix + fs::relative(file, root).generic_string();
        if (!Add(path, bytes, compress))
        {
            SetError(error, "two files with the path " + path + " (names compare without case)");
            return false;
        }
    }
    return true;
}

bool ArchiveBuilder::Build(std::vector<unsigned char>& out, std::string* error, Layout* layout) const
{
    using namespace ArchiveFormat;
    // Cleared first and filled only at the very end, so `out` is empty after any failure.
    out.clear();

    // Directory names, sorted, each stored once.
    std::map<std::string, unsigned> dirOffsets;
    // The offsets are placeholders until the names are laid out below. Names are compared here as
    // written, so "Data/" and "data/" take two places in the table.
    for (const Entry& e : entries)
        dirOffsets.emplace(e.path.substr(0, DirectoryLength(e.path)), 0);
    std::vector<unsigned char> pathTable;
    for (auto& [dir, offset] : dirOffsets)
    {
        // With the directories "" and "Data/", the empty name is a lone zero at offset 0 and
        // "Data/" starts at offset 1.
        offset = static_cast<unsigned>(pathTable.size());
        pathTable.insert(pathTable.end(), dir.begin(), dir.end());
        pathTable.push_back(0);
    }

    // Starting at 1 gives an archive without entries a usable stride too. The + 1 in the sums
    // below is the name's closing zero.
    size_t longestName = 1;
    for (const Entry& e : entries)
        longestName = std::max(longestName, e.path.size() - DirectoryLength(e.path));
    const size_t neededStride = RoundUp(ENTRY_NAME + longestName + 1, 4);
    const size_t stride = options.entryStride ? options.entryStride : neededStride;
    if (stride < ENTRY_NAME + longestName + 1)
    {
        SetError(error, "entry stride " + std::to_string(stride) + " cannot hold a name of " +
                            std::to_string(longestName) + " characters");
        return false;
    }

    const size_t entryTableSize = stride * entries.size();
    if (options.asyncPadding)
    {
        // Zeros after the last name move the data area to a multiple of 32.
        const size_t dataStart = HEADER_SIZE + pathTable.size() + entryTableSize;
        // The zeros count as part of the path table, whose size goes into the header, so a reader
        // that adds up the sizes still finds the data area. If the data would start at 100, 28
        // zeros move it to 128. Offsets of names already placed do not change.
        pathTable.resize(pathTable.size() + (RoundUp(dataStart, 32) - dataStart), 0);
    }
    const size_t dataStart = HEADER_SIZE + pathTable.size() + entryTableSize;

    // Table order: by hash, additions with equal hashes in their order of addition.
    std::vector<size_t> order(entries.size());
    // Indexed by entry, whereas `order` is indexed by table row. Sorting the indices avoids moving
    // the entries' bytes.
    std::vector<uint32_t> hashes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        order[i] = i;
        hashes[i] = Filename::CalcHash(entries[i].path.c_str());
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hashes[a] < hashes[b]; });

    // Stored bytes in table order, each at its alignment from the file start.
    BigEndianWriter data;
    BigEndianWriter table;
    for (size_t row = 0; row < order.size(); ++row)
    {
        const Entry& e = entries[order[row]];
        std::vector<unsigned char> stored;
        if (e.compress)
        {
            if (!Deflate(e.bytes, options.compressionLevel, stored))
            {
                SetError(error, "cannot compress " + e.path);
                return false;
            }
        }
        else
        {
            stored = e.bytes;
        }
        // Entry offsets count from the data area; alignment counts from the file start.
        data.Zeros(RoundUp(dataStart + data.Size(), options.dataAlignment) - dataStart - data.Size());
        // Taken after the padding, so it points at the entry's first byte. With dataStart 100, 10
        // bytes written and alignment 32, the padding is 128 - 100 - 10 = 18 and the offset 28.
        const size_t dataOffset = data.Size();
        data.Bytes(stored.data(), stored.size());
        // Checked before the record is written: once this end position fits 32 bits, the offset
        // and stored length cast below fit as well.
        if (dataStart + data.Size() > std::numeric_limits<uint32_t>::max())
        {
            SetError(error, "archive larger than 4 GB");
            return false;
        }

        const size_t dirLength = DirectoryLength(e.path);
        // The field order must match the ENTRY_ offsets by which ArchiveReader::Parse reads a
        // record. The hash covers the full path, although the record holds just the name and a
        // reference to its directory.
        table.U32(hashes[order[row]])
            .U32(dirOffsets.at(e.path.substr(0, dirLength)))
            .U32(static_cast<uint32_t>(dataOffset))
            .U32(static_cast<uint32_t>(stored.size()))
            .U32(static_cast<uint32_t>(e.bytes.size()))
            .U32(e.compress ? FLAG_COMPRESSED : 0)
            .PaddedString(std::string_view(e.path).substr(dirLength), stride - ENTRY_NAME);
    }
    // The data area already starts at a multiple of 32 here, so padding its length makes the file
    // end on one as well.
    if (options.asyncPadding)
        data.Align(32);

    // The game reads only the magic and the table sizes; the other words carry
    // a format version and the data area's place for people looking at a file.
    BigEndianWriter file;
    file.U32(MAGIC).U32(1).U32(static_cast<uint32_t>(dataStart)).U32(static_cast<uint32_t>(data.Size()));
    // Zeros fills the gap up to the field's offset. The subtraction is unsigned, so no more than
    // that many bytes may have been written before it.
    file.Zeros(HEADER_ENTRY_COUNT - file.Size()).U32(static_cast<uint32_t>(entries.size()));
    file.Zeros(HEADER_ENTRY_TABLE_SIZE - file.Size()).U32(static_cast<uint32_t>(entryTableSize));
    // These two words directly follow the entry table size, without a gap; the header constants
    // for them must agree with that.
    file.U32(static_cast<uint32_t>(stride)).U32(static_cast<uint32_t>(pathTable.size()));
    file.Zeros(HEADER_SIZE - file.Size());
    file.Bytes(pathTable.data(), pathTable.size());
    file.Bytes(table.Data().data(), table.Size());
    file.Bytes(data.Data().data(), data.Size());
    // The writers' faults are gathered here, before Take hands the bytes over.
    if (!file.Ok() || !table.Ok() || !data.Ok())
    {
        SetError(error, "archive layout fault: " + file.Fault() + table.Fault() + data.Fault());
        return false;
    }
    out = file.Take();

    if (layout)
    {
        layout->pathTableSize = static_cast<unsigned>(pathTable.size());
        layout->entryStride = static_cast<unsigned>(stride);
        layout->entryCount = static_cast<unsigned>(entries.size());
        layout->entryTableOffset = static_cast<unsigned>(HEADER_SIZE + pathTable.size());
        layout->dataStart = static_cast<unsigned>(dataStart);
        layout->dataLength = static_cast<unsigned>(data.Size());
    }
    return true;
}

std::vector<unsigned char> ArchiveBuilder::Build() const
{
    std::vector<unsigned char> out;
    // A successful result holds at least the header, even without entries, so it cannot be
    // mistaken for a failure.
    if (!Build(out))
        out.clear();
    return out;
}

bool ArchiveBuilder::WriteToFile(const std::string& hostPath, std::string* error) const
{
    std::vector<unsigned char> bytes;
    // The archive is complete in memory before the file is opened, so a failed Build leaves an
    // existing file untouched.
    if (!Build(bytes, error))
        return false;
    FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f)
    {
        SetError(error, "cannot create " + hostPath);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may not reach the disk until fclose, so its result counts as well. It stands
    // first in the condition so that the file is closed after a short write too.
    if (std::fclose(f) != 0 || !ok)
    {
        SetError(error, "cannot write " + hostPath);
        return false;
    }
    return true;
}

void MakeCollidingNames(std::string_view prefix, std::string_view suffix, std::string& a, std::string& b)
{
    // 'a' ^ 3 == 'b': both bytes change by the same xor, 32 places apart.
    const std::string middle(31, 'x');
    a = std::string(prefix) + "a" + middle + "a" + std::string(suffix);
    b = std::string(prefix) + "b" + middle + "b" + std::string(suffix);
}
