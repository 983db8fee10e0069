#pragma once
// Writes game data archives (".dat") exactly as the engine's DataFileSystem
// reads them: header with the magic, a table of directory names, entry records
// sorted by the path hash and padded to a fixed stride, then the entries' bytes,
// each stored as it is or as a zlib stream. The output depends only on the
// entries, their order of addition and the options, so a rebuild gives the
// same bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class ArchiveBuilder
{
public:
    struct Options
    {
        // Bytes per entry record; 0 picks the smallest multiple of 4 that holds
        // the longest name. A stride too small for a name makes Build fail.
        unsigned entryStride = 0;
        // Each entry's first byte lies at a multiple of this from the file start.
        unsigned dataAlignment = 32;
        // Pads the tables so that the data area starts at a multiple of 32 and
        // the data area to a multiple of 32 bytes: what an archive opened with a
        // background read needs.
        bool asyncPadding = true;
        int compressionLevel = 9;
    };

    // Where the parts of a built archive lie (for tests that look inside).
    struct Layout
    {
        unsigned pathTableSize = 0;
        unsigned entryStride = 0;
        unsigned entryCount = 0;
        unsigned entryTableOffset = 0; // from the file start
        unsigned dataStart = 0;        // from the file start
        unsigned dataLength = 0;
    };

    ArchiveBuilder();
    explicit ArchiveBuilder(const Options& options);

    // Adds an entry under the path the game asks for after shortcut expansion,
    // e.g. "Data/Common/Settings/misc.txt". The directory part is kept as written.
    // Returns false (and adds nothing) for an empty name or a path already added
    // (compared as the engine compares: without case, '/' equal to '\').
    bool Add(std::string_view path, const std::vector<unsigned char>& bytes, bool compress = false);
    bool AddText(std::string_view path, std::string_view text, bool compress = false);

    // Adds every file below the host folder `dir` under prefix + its path relative
    // to `dir` ('/' delimiters), in sorted order. With `compressWherePays` an
    // entry is stored compressed when that makes it smaller.
    bool AddFolder(const std::string& dir, std::string prefix, bool compressWherePays,
                   std::string* error = nullptr);

    size_t EntryCount() const { return entries.size(); }

    // Builds the archive. Returns false with a reason in `error` when an entry
    // cannot be represented (name longer than the stride allows, sizes past 4 GB).
    bool Build(std::vector<unsigned char>& out, std::string* error = nullptr, Layout* layout = nullptr) const;
    // Convenience for tests: an empty vector means failure.
    std::vector<unsigned char> Build() const;
    bool WriteToFile(const std::string& hostPath, std::string* error = nullptr) const;

private:
    struct Entry
    {
        std::string path;
        std::vector<unsigned char> bytes;
        bool compress;
    };
    Options options;
    std::vector<Entry> entries;
    std::unordered_set<std::string> keys; // the entries' normalised paths
};

// Same-length names in one directory whose hashes collide: the hash xors each
// byte rotated by 7 bits per following byte, so bytes 32 places apart land on
// the same bits and changing both by the same xor keeps the hash.
// Returns two different names of the form prefix + ... + suffix.
void MakeCollidingNames(std::string_view prefix, std::string_view suffix, std::string& a, std::string& b);
