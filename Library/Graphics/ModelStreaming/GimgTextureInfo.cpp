/*
 * Loads a big-endian index that maps hashed model file names to texture lists, and answers lookups
 * straight from the loaded bytes. Load and LoadFromMemory fill an aligned private buffer and keep
 * it only if Validate accepts it. GetTextures then finds the hash with BinarySearch and lets
 * AppendRecord hand out pointers into the buffer, without further bounds checks. Those names and
 * counter slots are valid until Unload, which a new load also runs first.
 */
#include "Library/Graphics/ModelStreaming/GimgTextureInfo.h"

#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"

#include <cstring>
#include <new>

namespace
{

// Does no bounds check: the offset must have been tested by Validate or be under test there.
unsigned U32(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) << 24 | static_cast<unsigned>(p[1]) << 16 |
           static_cast<unsigned>(p[2]) << 8 | p[3];
}

// Allocation and release must name the same alignment, so both use this constant.
constexpr std::align_val_t kInfoAlign{32};

// The run's account line of an index the level goes without.
void NoteAbsent(const char* path, const char* how)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("texture index '%s' %s: no texture read-ahead",
                                    FileSystem::Instance().DecodePath(path).c_str(), how)
                         .c_str());
}

} // namespace

GimgTextureInfo::~GimgTextureInfo()
{
    Unload();
}

void GimgTextureInfo::Unload()
{
    if (infoBuffer != nullptr)
        ::operator delete[](infoBuffer, kInfoAlign);
    infoBuffer = nullptr;
    size = 0;
}

void GimgTextureInfo::Load(const char* path)
{
    Unload();
    FileSystem& fileSystem = FileSystem::Instance();
    if (path == nullptr)
        return;
    // A level may go without the index (its textures are then not read
    // ahead): the run's account names the file, no error.
    if (!fileSystem.FileExists(path, true))
    {
        NoteAbsent(path, "absent");
        return;
    }
    const unsigned length = fileSystem.FileLength(path, false);
    if (length == 0)
    {
        NoteAbsent(path, "empty");
        return;
    }
    // Rounds up to whole 32-byte blocks, so 33 bytes take 64 while 32 stay 32. size keeps the
    // unrounded length, which leaves the zeroed tail outside the bounds Validate uses.
    const unsigned rounded = (length + 31) / 32 * 32;
    infoBuffer = static_cast<unsigned char*>(::operator new[](rounded, kInfoAlign));
    std::memset(infoBuffer, 0, rounded);
    size = fileSystem.OpenToMemory(path, infoBuffer, length);
    // A short read is treated like a damaged table and leaves nothing loaded.
    if (size != length || !Validate(path))
        Unload();
}

bool GimgTextureInfo::LoadFromMemory(const unsigned char* data, unsigned length, const char* name)
{
    Unload();
    if (data == nullptr || length == 0)
        return false;
    infoBuffer = static_cast<unsigned char*>(::operator new[]((length + 31) / 32 * 32, kInfoAlign));
    std::memcpy(infoBuffer, data, length);
    size = length;
    if (!Validate(name))
    {
        Unload();
        return false;
    }
    return true;
}

// The header is 12 bytes, with the names-omitted flag at 4 and the entry count at 8. Entries of 8
// bytes follow, a hash and a record offset. A record is an optional model name offset, a texture
// count and that many name offsets.
bool GimgTextureInfo::Validate(const char* name) const
{
    auto fail = [&](const String& what)
    {
        Error("Texture index '%s': %s; no read-ahead\n", name != nullptr ? name : "", what.c_str());
        return false;
    };
    auto isString = [&](unsigned offset) { return offset < size && std::memchr(infoBuffer + offset, 0, size - offset); };
    if (size < 12)
        return fail("no header");
    const bool namesOmitted = U32(infoBuffer + 4) != 0;
    const unsigned count = U32(infoBuffer + 8);
    // Dividing avoids a product that could wrap: 100 bytes leave 88 after the header, room for 11
    // entries.
    if (count > (size - 12) / 8)
        return fail("more entries than the file holds");
    // An index without entries is 12 bytes; more behind an empty table is a
    // damaged (say zeroed) header, not a level without models.
    if (count == 0 && size > 12)
        return fail(String::Create("its header lists no model, yet %u bytes follow it", size - 12));
    for (unsigned e = 0; e < count; ++e)
    {
        const unsigned record = U32(infoBuffer + 12 + 8 * e + 4);
        unsigned at = record;
        if (!namesOmitted)
        {
            if (at > size - 4 || !isString(U32(infoBuffer + at)))
                return fail("a record's model name lies outside the file");
            at += 4;
        }
        if (at > size - 4 || at < 12)
            return fail("a record lies outside the file");
        const unsigned textures = U32(infoBuffer + at);
        // Counts the words left behind the texture count: in a file of 100 bytes with the count at
        // 60, (100 - 60 - 4) / 4 = 9 names fit.
        if (textures > (size - at - 4) / 4)
            return fail("a record's texture list runs past the end");
        for (unsigned t = 0; t < textures; ++t)
        {
            const unsigned nameOffset = U32(infoBuffer + at + 4 + 4 * t);
            // The counter slot before the name is used in place.
            if (nameOffset < 2 || nameOffset % 2 != 0 || !isString(nameOffset))
                return fail("a texture name lies outside the file or has no aligned counter");
        }
    }
    return true;
}

// Entries must ascend by hash. The search narrows to the lowest match, so for 5, 9, 9, 12 and hash
// 9 it returns 1 and the caller can walk on through the duplicates.
int GimgTextureInfo::BinarySearch(const unsigned char* entries, unsigned stride, unsigned count, unsigned hash)
{
    unsigned low = 0;
    unsigned high = count;
    while (low < high)
    {
        const unsigned mid = low + (high - low) / 2;
        if (U32(entries + static_cast<size_t>(mid) * stride) < hash)
            low = mid + 1;
        else
            high = mid;
    }
    return low < count && U32(entries + static_cast<size_t>(low) * stride) == hash ? static_cast<int>(low) : -1;
}

// at is the offset of the texture count, past a model name if the record has one. names and slots
// grow together, so equal positions belong to the same texture.
void GimgTextureInfo::AppendRecord(unsigned at, std::vector<const char*>& names,
                                   std::vector<unsigned short*>& slots) const
{
    const unsigned textures = U32(infoBuffer + at);
    for (unsigned t = 0; t < textures; ++t)
    {
        const unsigned nameOffset = U32(infoBuffer + at + 4 + 4 * t);
        names.push_back(reinterpret_cast<const char*>(infoBuffer + nameOffset));
        slots.push_back(reinterpret_cast<unsigned short*>(infoBuffer + nameOffset - 2));
    }
}

void GimgTextureInfo::GetTextures(const char* modelPath, std::vector<const char*>& names,
                                  std::vector<unsigned short*>& slots) const
{
    if (infoBuffer == nullptr || modelPath == nullptr)
        return;
    const String file = Filename::GetFilenameNoPath(modelPath);
    const unsigned hash = Filename::CalcHash(file.c_str());
    const unsigned count = U32(infoBuffer + 8);
    const unsigned char* entries = infoBuffer + 12;
    const int first = BinarySearch(entries, 8, count, hash);
    if (first < 0)
        return;
    // Without stored names the hash alone decides, and the record starts directly with its texture
    // count.
    if (U32(infoBuffer + 4) != 0)
    {
        AppendRecord(U32(entries + 8 * static_cast<unsigned>(first) + 4), names, slots);
        return;
    }
    String wanted = Filename::GetFilenameNoExt(file.c_str());
    wanted.ToLower();
    // Different models can share a hash, so the run of equal hashes is walked until the stored
    // name matches. The comparison uses the lower-cased name without extension, whereas the hash
    // was taken before that change.
    for (unsigned e = static_cast<unsigned>(first); e < count && U32(entries + 8 * e) == hash; ++e)
    {
        const unsigned record = U32(entries + 8 * e + 4);
        const char* name = reinterpret_cast<const char*>(infoBuffer + U32(infoBuffer + record));
        if (wanted.Compare(name) == 0)
        {
            AppendRecord(record + 4, names, slots);
            return;
        }
    }
}
