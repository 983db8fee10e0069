/*
 * Turns a requested path into a usable granny_file_info, by one of two routes. A sectioned file
 * goes through a kit reader, section by section, and then has its pointers fixed up; an image is
 * read or inflated into one aligned buffer and rebased in place. StartOpen begins the path-based
 * opens: it closes the old content and settles the path and form. The kept packed bytes live apart
 * from the open content, so a file can be unpacked, closed and unpacked again from them.
 */
#include "Library/Graphics/Granny/GrannyFile.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/PackFile.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Main/MainProgram.h"
#include "Library/Platform/Platform.h"

#include <memory>

namespace {

// Rounds up to the next multiple of 32: 1 and 32 both give 32, 33 gives 64.
unsigned RoundUp32(unsigned size) { return (size + 31u) & ~31u; }

// Image buffers: 32-byte aligned, counted as animations.
unsigned char* AllocateImage(AlignedBuffer& buffer, unsigned size)
{
    // The allocation type and heap alignment are pushed state, so both are taken back before
    // returning, whether or not the allocation worked.
    BeginAllocType(ALLOCTYPE_ANIMATIONS);
    PushHeapAlignment(HEAPALIGNMENT_32);
    unsigned char* data = buffer.Allocate(RoundUp32(size), 32, false);
    PopHeapAlignment();
    EndAllocType();
    return data;
}

} // namespace

GrannyFile::GrannyFile(GrannyScene* scene_) : scene(scene_) {}

GrannyFile::~GrannyFile()
{
    // Close leaves the packed bytes alone, so they need their own Free here.
    Close();
    compressedGrannyData.Free();
}

void GrannyFile::SetPath(const char* dataPath)
{
    path = dataPath;
    // The delimiters are fixed before the id is looked up, so the id belongs to the same spelling
    // that GetPath returns. Without a path database the id is a default PathId.
    FileSystem::FixPathDelimiters(path);
    PathDatabase* db = FileSystem::Instance().pathDB;
    fileName = db != nullptr ? db->GetId(path.c_str()) : PathId();
}

void GrannyFile::SetCommonName(const char* name)
{
    commonFileName = name != nullptr ? name : "";
    commonFileName.ToLower();
}

Granny::FileType GrannyFile::StartOpen(const char* requested)
{
    Close();
    Granny::FileType type = Granny::FT_NORMAL;
    // The temporary heap hint covers only the local path string. The member is assigned after
    // PopHint, since it lives as long as this object.
    PushHint(HEAPHINT_MEM1_TEMP);
    const String dataPath = Granny::Instance().GetDataPath(requested, &type);
    PopHint();
    SetPath(dataPath.c_str());
    return type;
}

bool GrannyFile::Open(const char* requested)
{
    const Granny::FileType type = StartOpen(requested);
    // Both image forms skip the kit reader. LoadImage takes the path that StartOpen has just
    // stored, not the requested one.
    if (type != Granny::FT_NORMAL)
    {
        isOpen = LoadImage(type == Granny::FT_COMPRESSED);
        return isOpen;
    }
    grannyFileReader = Granny::Instance().CreateGrannyFileReader(__FILE__, __LINE__, path.c_str());
    if (grannyFileReader == nullptr)
    {
        Error("Granny file '%s' cannot be opened\n", path.c_str());
        return false;
    }
    // The reader serves only this one read. It is closed before the result is checked, so failure
    // and success both leave it closed and null.
    grannyFile = ReadEntireFileFromReader(grannyFileReader);
    GrannyCloseFileReader(grannyFileReader);
    grannyFileReader = nullptr;
    if (grannyFile == nullptr)
    {
        Error("Granny file '%s' cannot be read: %s\n", path.c_str(), Granny::Instance().GetLastKitMessage().c_str());
        return false;
    }
    if (grannyFile->SectionCount != GRANNY_STANDARD_SECTION_COUNT)
        Warning("Granny file '%s' does not have standard sections!", requested != nullptr ? requested : "");
    grannyFileInfo = GrannyGetFileInfo(grannyFile);
    if (grannyFileInfo == nullptr)
        Error("Granny file '%s' is damaged: %s\n", path.c_str(), Granny::Instance().GetLastKitMessage().c_str());
    isOpen = true;
    return true;
}

bool GrannyFile::LoadImage(bool packed)
{
    // The unpacking runs while `pack` is still in scope, because Unpack reads straight from its
    // bytes. Unpack opens them again as a pack in memory, so packs from disc and packs kept in
    // memory pass the same checks.
    if (packed)
    {
        PushHint(HEAPHINT_MEM1_TEMP);
        PackFile pack;
        const bool opened = pack.OpenFromFile(path.c_str());
        PopHint();
        if (!opened)
        {
            Error("Granny file '%s' cannot be opened\n", path.c_str());
            return false;
        }
        return Unpack(pack.GetData(), pack.GetSize());
    }
    FileSystem& fs = FileSystem::Instance();
    const unsigned length = fs.FileLength(path.c_str(), true);
    if (length == 0 || AllocateImage(rawDataBuffer, length) == nullptr)
    {
        Error("Granny file '%s' cannot be read\n", path.c_str());
        return false;
    }
    // The buffer is rounded up to 32 bytes, but exactly `length` bytes are asked for, and a
    // shorter read drops the whole image.
    if (fs.OpenToMemory(path.c_str(), rawDataBuffer.Get(), length) != length)
    {
        Error("Granny file '%s' cannot be read\n", path.c_str());
        rawDataBuffer.Free();
        return false;
    }
    return Rebase(length);
}

bool GrannyFile::Unpack(const void* data, unsigned size)
{
    PackFile pack;
    if (data == nullptr || !pack.OpenFromMemory(data, size))
    {
        Error("Granny file '%s' is not a pack\n", path.c_str());
        return false;
    }
    // The limit below for a 100-byte pack is 100 * 1032 + 1024 = 104224 bytes. It is worked out in
    // 64 bits because size * 1032 no longer fits 32 bits once a pack is larger than about 4 MB.
    const unsigned length = pack.GetHeader().uncompressedLength;
    // Deflate packs at most about 1032 to 1: a larger claim is a damaged header.
    if (static_cast<unsigned long long>(length) > static_cast<unsigned long long>(size) * 1032u + 1024u)
    {
        Error("Granny file '%s' claims %u unpacked bytes from %u\n", path.c_str(), length, size);
        return false;
    }
    // The order matters: the length is tested first, then the buffer is made, and only then is
    // anything written into it.
    if (length == 0 || AllocateImage(rawDataBuffer, length) == nullptr || !pack.Decompress(rawDataBuffer.Get()))
    {
        Error("Granny file '%s' cannot be unpacked\n", path.c_str());
        rawDataBuffer.Free();
        return false;
    }
    return Rebase(length);
}

bool GrannyFile::Rebase(unsigned size)
{
    unsigned char* image = rawDataBuffer.Get();
    // The pointers are rebased inside the buffer, which then is itself the granny_file_info. The
    // info is therefore valid only as long as rawDataBuffer is not freed.
    if (!GrannyRebasePointers(GrannyFileInfoType, image, size, image, true))
    {
        Error("Granny file '%s' is damaged: %s\n", path.c_str(), Granny::Instance().GetLastKitMessage().c_str());
        rawDataBuffer.Free();
        return false;
    }
    // Set only after success, so Close asks the kit to forget just those images it has accepted.
    rawDataRebased = true;
    grannyFileInfo = reinterpret_cast<granny_file_info*>(image);
    return true;
}

granny_file* GrannyFile::ReadEntireFileFromReader(granny_file_reader* reader)
{
    granny_file* file = GrannyReadPartialFileFromReader(reader);
    if (file == nullptr)
        return nullptr;
    const int count = file->SectionCount;
    // The member types are only needed to convert vertices, and only a file of
    // this platform with no vertices can do without them.
    const bool skipTypes = file->MagicValue == GrannyGRNFileMV_ThisPlatform &&
                           count == GRANNY_STANDARD_SECTION_COUNT &&
                           file->Sections[GrannyStandardRigidVertexSection].DataSize == 0 &&
                           file->Sections[GrannyStandardDeformableVertexSection].DataSize == 0;
    // Sections that are skipped keep null data, and the fix-up loop further down relies on that to
    // pass over them.
    for (int s = 0; s < count; ++s)
    {
        file->SectionData[s] = nullptr;
        if (s == GrannyStandardDiscardableSection && skipTypes)
            continue;
        if (s == GrannyStandardTextureSection)
        {
            if (file->Sections[s].DataSize != 0)
                Warning("'%s' contains texture data!\n", path.c_str());
            // Texture data is left unread even when present; materials find their textures by file
            // name.
            continue;
        }
        const bool vertices = s == GrannyStandardRigidVertexSection || s == GrannyStandardDeformableVertexSection;
        if (vertices)
            PushHint(HEAPHINT_MEM2);
        GrannyReadFileSection(reader, file, s);
        if (vertices)
            PopHint();
    }
    // Fix-ups, 12 bytes each, read from the file into temporary arrays.
    std::vector<std::unique_ptr<granny_grn_pointer_fixup[]>> fixups(static_cast<size_t>(count));
    // A count of 0 means nothing to fix, -1 means the fix-ups could not be read, and a positive
    // count is the number held in the array.
    std::vector<int> fixupCounts(static_cast<size_t>(count), 0);
    for (int s = 0; s < count; ++s)
    {
        const granny_grn_section& section = file->Sections[s];
        if (file->SectionData[s] == nullptr || section.FixupCount == 0)
            continue;
        // This product may wrap, so it is used only after the test below. At 12 bytes a record the
        // largest count let through is 178956970, which keeps the later casts to int positive.
        const unsigned bytes = section.FixupCount * GRANNY_GRN_FIXUP_SIZE;
        if (section.FixupCount > 0x7FFFFFFFu / GRANNY_GRN_FIXUP_SIZE || section.FixupOffset > 0x7FFFFFFFu)
        {
            fixupCounts[s] = -1;
            continue;
        }
        PushHint(HEAPHINT_MEM1_TEMP);
        fixups[s].reset(new granny_grn_pointer_fixup[section.FixupCount]);
        PopHint();
        const int read = GrannyReadAtMost(reader, static_cast<int>(section.FixupOffset), static_cast<int>(bytes),
                                          fixups[s].get());
        // A partial read counts as none: one missing record would leave a pointer in the section
        // unresolved.
        fixupCounts[s] = read == static_cast<int>(bytes) ? static_cast<int>(section.FixupCount) : -1;
    }
    bool fixed = true;
    // Phase 1 has to succeed for every section before phase 2 starts on the first. A count of -1
    // or a refusal by the kit ends the loop, and the whole file is freed.
    for (int s = 0; s < count && fixed; ++s)
        fixed = fixupCounts[s] >= 0 && GrannyFixupFileSectionPhase1(file, s, fixups[s].get(), fixupCounts[s]);
    for (int s = 0; s < count && fixed; ++s)
        GrannyFixupFileSectionPhase2(file, s, fixups[s].get(), fixupCounts[s]);
    if (!fixed)
    {
        GrannyFreeFile(file);
        return nullptr;
    }
    return file;
}

bool GrannyFile::OpenAndLeaveCompressed(const char* requested)
{
    // Even when the form is refused, the previous content is already closed and the path replaced.
    if (StartOpen(requested) != Granny::FT_COMPRESSED)
    {
        Error("Can't use OpenAndLeaveCompressed for uncompressed file '%s'", path.c_str());
        return false;
    }
    FileSystem& fs = FileSystem::Instance();
    File* file = fs.OpenRead(path.c_str(), FileSystem::OPEN_DIRECT);
    if (file == nullptr)
    {
        Error("Granny file '%s' cannot be opened\n", path.c_str());
        return false;
    }
    const unsigned length = static_cast<unsigned>(file->Length());
    PushHint(MainProgram::Instance().isInOTI ? HEAPHINT_MEM2 : HEAPHINT_MEM1);
    BeginAllocType(ALLOCTYPE_ANIMATIONS);
    compressedGrannyData.Allocate(RoundUp32(length), 32, false);
    EndAllocType();
    PopHint();
    // Whole 32-byte blocks: the disc reads them without a detour.
    const unsigned read = static_cast<unsigned>(file->Read(compressedGrannyData.Get(), RoundUp32(length)));
    fs.Close(file);
    // Asking for whole blocks can run past the end of the file, so getting less than requested is
    // normal. For a 100-byte file 128 bytes are requested and any result from 100 up is accepted.
    if (read < length)
    {
        Error("Granny file '%s' cannot be read\n", path.c_str());
        compressedGrannyData.Free();
        return false;
    }
    // The true length is kept, not the rounded one, since Unpack bases its size limit on it.
    // isOpen stays false until OpenFromCompressedMem has unpacked the bytes.
    compressedSize = length;
    return true;
}

bool GrannyFile::OpenFromCompressedMem(const void* data, unsigned size)
{
    // Closing first is harmless to the kept bytes, as Close does not free them. If there are none,
    // the null pointer reaches Unpack, which reports an error and returns false.
    Close();
    if (data == nullptr)
    {
        data = compressedGrannyData.Get();
        size = compressedSize;
    }
    isOpen = Unpack(data, size);
    return isOpen;
}

void GrannyFile::Close()
{
    if (grannyFileReader != nullptr)
    {
        GrannyCloseFileReader(grannyFileReader);
        grannyFileReader = nullptr;
    }
    if (grannyFile != nullptr)
    {
        GrannyFreeFile(grannyFile);
        grannyFile = nullptr;
    }
    // The kit must forget the image before its buffer is freed below, while the address still
    // belongs to it.
    if (rawDataRebased)
    {
        GrannyForgetRebasedPointers(rawDataBuffer.Get());
        rawDataRebased = false;
    }
    // This points into the kit file or the image buffer, so it must not outlive either.
    grannyFileInfo = nullptr;
    rawDataBuffer.Free();
    isOpen = false;
}

void GrannyFile::DiscardTypeTree()
{
    // Call this only when no vertex conversion needs the member types any more.
    if (grannyFile != nullptr)
        GrannyFreeFileSection(grannyFile, GrannyStandardDiscardableSection);
}
