#pragma once
// Host-side reader of game data archives for the data tools (list, extract)
// and for checking what ArchiveBuilder wrote. Checks every size and offset.

#include <cstdint>
#include <string>
#include <vector>

class ArchiveReader
{
public:
    struct Entry
    {
        std::string path; // directory name followed by file name
        uint32_t hash = 0;
        uint32_t dataOffset = 0; // from the data area
        uint32_t dataLength = 0;
        uint32_t uncompressedLength = 0;
        uint32_t flags = 0;
        bool IsCompressed() const;
    };

    // Parses the archive in `bytes` (kept by reference: it must outlive the reader).
    bool Parse(const std::vector<unsigned char>& bytes, std::string* error = nullptr);

    const std::vector<Entry>& Entries() const { return entries; }
    uint32_t DataStart() const { return dataStart; }

    // The entry's stored bytes, or inflated when `inflate` and it is compressed.
    bool Extract(const Entry& entry, std::vector<unsigned char>& out, bool inflate = true,
                 std::string* error = nullptr) const;

    // Writes every entry, inflated, below the host folder `dir`. Refuses (before
    // writing anything) an entry whose path would leave the folder.
    bool ExtractAll(const std::string& dir, std::string* error = nullptr) const;

private:
    const std::vector<unsigned char>* file = nullptr;
    uint32_t dataStart = 0;
    std::vector<Entry> entries;
};

// Reads a whole host file; false when it cannot be read.
bool ReadHostFile(const std::string& path, std::vector<unsigned char>& out);
bool WriteHostFile(const std::string& path, const std::vector<unsigned char>& bytes);
