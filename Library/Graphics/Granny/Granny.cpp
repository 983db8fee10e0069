/*
 * Connects the Granny kit to the engine. Init installs the callbacks through which the kit opens
 * files, logs and allocates memory, and prepares the data roots and the composite buffer; Release
 * drops the roots and the buffer but leaves the callbacks installed. The other methods turn
 * requested names into existing data files and translate vertex layouts between the kit's type
 * definitions and the engine's descriptors, in both directions.
 */
#include "Library/Graphics/Granny/Granny.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Platform/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

const char* const Granny::GRANNY_EXT_NORMAL = ".gr2";
const char* const Granny::GRANNY_EXT_RAW = ".grr";
const char* const Granny::GRANNY_EXT_COMPRESSED = ".grz";

namespace {

// The kit's reader header followed by the engine file it reads.
struct FileReader
{
    // Has to stay the first member: the kit is given its address, and the callbacks cast that
    // address back to the whole record.
    granny_file_reader header;
    File* file;
};

// Host decision: the 4 bytes before a block hold the distance back to the
// start of what the engine allocated (a 32-bit word whatever the pointer size).
void* CustomAllocator(const char*, granny_int32, intptr_t alignment, intptr_t size)
{
    if (size < 0)
        return nullptr;
    // At least 4, whatever the kit asks for, so the result is at least 4-byte aligned, as is the
    // word in front of it.
    const uintptr_t align = alignment < 4 ? 4 : static_cast<uintptr_t>(alignment);
    BeginAllocType(ALLOCTYPE_GRANNY);
    // The extra align + 4 bytes cover the distance word and the worst case of rounding up.
    auto* block = new unsigned char[static_cast<size_t>(size) + align + 4];
    EndAllocType();
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    // Rounds up to the alignment after leaving 4 bytes free. A block at 1000 with alignment 16
    // gives 1019 / 16 = 63, so 1008; the distance 8 is stored at 1004.
    const uintptr_t result = (start + 4 + align - 1) / align * align;
    const uint32_t back = static_cast<uint32_t>(result - start);
    std::memcpy(reinterpret_cast<void*>(result - 4), &back, 4);
    return reinterpret_cast<void*>(result);
}

void CustomDeallocator(const char*, granny_int32, void* memory)
{
    if (memory == nullptr)
        return;
    uint32_t back;
    std::memcpy(&back, static_cast<unsigned char*>(memory) - 4, 4);
    // Works only for blocks from CustomAllocator, since others have no distance word; the array
    // delete matches the array new made there.
    delete[] (static_cast<unsigned char*>(memory) - back);
}

void LogCallback(granny_log_message_type type, granny_log_message_origin origin, const char* text, void*)
{
    // Kit messages are silent; the last one is kept for the engine's own reports.
    (void)GrannyGetLogMessageTypeString(type);
    (void)GrannyGetLogMessageOriginString(origin);
    Granny::Instance().SetLastKitMessage(text);
}

void OurReaderClose(const char*, granny_int32, granny_file_reader* reader)
{
    auto* record = reinterpret_cast<FileReader*>(reader);
    // The file is closed first because the record holds the only pointer to it used here.
    FileSystem::Instance().Close(record->file);
    delete record;
}

granny_int32 OurReadAtMost(const char*, granny_int32, granny_file_reader* reader, granny_int32 position,
                           granny_int32 count, void* buffer)
{
    File* file = reinterpret_cast<FileReader*>(reader)->file;
    // Reports zero bytes read for a missing file, a negative position or an empty request.
    if (file == nullptr || position < 0 || count <= 0)
        return 0;
    // Reads that follow on from each other skip the seek.
    if (static_cast<long>(file->Tell()) != position)
        file->Seek(position, 0);
    // The count actually read goes back to the kit, so a read at the end of the file may return
    // less than asked.
    return static_cast<granny_int32>(file->Read(buffer, static_cast<unsigned long>(count)));
}

granny_file_reader* OurReaderOpen(const char* sourceFile, granny_int32 line, const char* path)
{
    return Granny::Instance().CreateGrannyFileReader(sourceFile, line, path);
}

} // namespace

Granny::Granny() = default;

Granny::~Granny()
{
    // The level scene's animations go while the wrapper is whole.
    UnloadAll();
    Release();
}

void Granny::Init()
{
    if (initialized)
        return;
    currentTime = 0.0f;
    GrannySetDefaultFileReaderOpenCallback(OurReaderOpen);
    const granny_log_callback log{LogCallback, nullptr};
    GrannySetLogCallback(&log);
    // Allocator and deallocator are installed as a pair, because each relies on the block layout
    // of the other.
    GrannySetAllocator(CustomAllocator, CustomDeallocator);
    FileSystem& fs = FileSystem::Instance();
    commonPath = fs.DecodePath("<CP>/");
    platformPath = fs.DecodePath("<PP>/");
    BeginAllocType(ALLOCTYPE_GRANNY);
    // Room for 16 floats for each of MAX_BONE_COUNT bones.
    compositeBuffer = new float[MAX_BONE_COUNT * 16];
    EndAllocType();
    initialized = true;
}

void Granny::Exit()
{
    Release();
}

// May run twice, from Exit and again from the destructor: the buffer pointer is nulled after the
// delete. Clearing the flag lets a later Init set everything up again.
void Granny::Release()
{
    delete[] compositeBuffer;
    compositeBuffer = nullptr;
    commonPath.Free();
    platformPath.Free();
    initialized = false;
}

String Granny::GetDataPath(const char* requested, FileType* type) const
{
    FileSystem& fs = FileSystem::Instance();
    String decoded = fs.DecodePath(requested != nullptr ? requested : "");
    // A name with another extension is brought to .gr2 first, so a request for "tree.grz" becomes
    // "tree.gr2" and the replacements below have something to match.
    if (decoded.Find(GRANNY_EXT_NORMAL) < 0)
        decoded = Filename::ChangeFilenameExt(decoded.c_str(), "gr2");
    // Data under the common path is looked for under the platform path.
    String platform = decoded;
    // Before Init, or after Release, the stored roots are empty and are decoded on the spot.
    const String common = commonPath.IsEmpty() ? fs.DecodePath("<CP>/") : commonPath;
    const String target = platformPath.IsEmpty() ? fs.DecodePath("<PP>/") : platformPath;
    if (!common.IsEmpty())
        platform.ReplaceNoCase(common.c_str(), target.c_str());
    String candidate = platform;
    // The order decides which file wins: .grz, then .grr, then .gr2, each under the platform path.
    // If none exists, the decoded path is returned without a check and the type stays FT_NORMAL,
    // so the caller still has to handle a failed open.
    candidate.ReplaceNoCase(GRANNY_EXT_NORMAL, GRANNY_EXT_COMPRESSED);
    FileType found = FT_NORMAL;
    String result;
    if (fs.FileExists(candidate.c_str(), false))
    {
        found = FT_COMPRESSED;
        result = candidate;
    }
    else
    {
        candidate = platform;
        candidate.ReplaceNoCase(GRANNY_EXT_NORMAL, GRANNY_EXT_RAW);
        if (fs.FileExists(candidate.c_str(), false))
        {
            found = FT_RAW;
            result = candidate;
        }
        else
            result = fs.FileExists(platform.c_str(), false) ? platform : decoded;
    }
    if (type != nullptr)
        *type = found;
    return result;
}

granny_file_reader* Granny::CreateGrannyFileReader(const char* sourceFile, int line, const char* path) const
{
    File* file = FileSystem::Instance().Open(path, "rb", FileSystem::OPEN_STANDARD);
    if (file == nullptr)
        return nullptr;
    // Belongs to the kit's reader from here on and is deleted by OurReaderClose. It is made only
    // after the open succeeded, so the null return leaves nothing behind.
    auto* record = new FileReader{};
    GrannyInitializeFileReader(sourceFile, line, OurReaderClose, OurReadAtMost, &record->header);
    record->file = file;
    return &record->header;
}

void Granny::ReleaseUnusedAnimationBindings()
{
    GrannyFlushAllUnusedAnimationBindings();
}

void Granny::OnAnimationDestroyed(GrannyAnimation* animation)
{
    GrannyScene::OnAnimationDestroyed(animation);
    // The comparison with this keeps the wrapper from being notified again when it is the global
    // scene itself.
    if (globalScene != nullptr && globalScene != this)
        globalScene->OnAnimationDestroyed(animation);
}

void Granny::ConvertTexturePath(const char* folder, String& fileName) const
{
    PushHint(HEAPHINT_MEM1_TEMP);
    String lower = folder != nullptr ? folder : "";
    lower.ToLower();
    String path = FileSystem::Instance().DecodePath(lower.c_str());
    FileSystem::FixPathDelimiters(path);
    FileSystem::FixPathDelimiters(fileName);
    const int cut = fileName.FindReverse(FileSystem::PATH_DELIMITER);
    // The directory stored in the file name is dropped and its letter case kept, while the folder
    // was lowered: "Art/Wood" with "Source/Oak.tga" gives "art/wood/Oak.tga".
    const String bare = cut >= 0 ? fileName.SubString(cut + 1, fileName.Length() - cut - 1) : fileName;
    if (!path.IsEmpty() && path[path.Length() - 1] != '/')
        path += FileSystem::PATH_DELIMITER;
    fileName = path + bare;
    PopHint();
}

void Granny::GetVertexDescriptor(granny_data_type_definition* type, VertexDescriptor& descriptor)
{
    descriptor = VertexDescriptor();
    // The array carries no length, so the walk depends on its closing GrannyEndMember entry.
    for (; type != nullptr && GrannyGetMemberType(type) != GrannyEndMember; ++type)
    {
        const char* name = GrannyGetMemberName(type);
        AttributeUsage usage = ATTRIBUTEUSAGE_NONE;
        if (std::strcmp(name, "Position") == 0)
            usage = ATTRIBUTEUSAGE_POSITION;
        else if (std::strcmp(name, "Normal") == 0)
            usage = ATTRIBUTEUSAGE_NORMAL;
        else if (std::strcmp(name, "Tangent") == 0)
            usage = ATTRIBUTEUSAGE_TANGENT;
        else if (std::strcmp(name, "Binormal") == 0)
            usage = ATTRIBUTEUSAGE_BINORMAL;
        else if (std::strncmp(name, "TextureCoordinates", 18) == 0)
            usage = ATTRIBUTEUSAGE_TEXTURE;
        else if (std::strncmp(name, "DiffuseColor", 12) == 0)
            usage = ATTRIBUTEUSAGE_COLOR;
        AttributeType attributeType = ATTRIBUTETYPE_U8;
        // The normalized 16-bit type shares U16 with the plain one, so converting back with
        // CreateGrannyDataTypeDefinition yields the plain type.
        switch (GrannyGetMemberType(type))
        {
        case GrannyReal32Member: attributeType = ATTRIBUTETYPE_FLOAT; break;
        case GrannyInt8Member: attributeType = ATTRIBUTETYPE_S8; break;
        case GrannyInt16Member: attributeType = ATTRIBUTETYPE_S16; break;
        case GrannyUInt16Member:
        case GrannyNormalUInt16Member: attributeType = ATTRIBUTETYPE_U16; break;
        case GrannyInt32Member: attributeType = ATTRIBUTETYPE_S32; break;
        case GrannyUInt32Member: attributeType = ATTRIBUTETYPE_U32; break;
        default: attributeType = ATTRIBUTETYPE_U8; break;
        }
        int fraction = 0;
        // The number after "~f" is the count of fraction bits: "TextureCoordinates0~f10" gives 10.
        // Missing digits or a value outside 0 to 31 lead to a warning and 0.
        if (const char* pattern = std::strstr(name, "~f"))
        {
            char* end = nullptr;
            const long bits = std::strtol(pattern + 2, &end, 10);
            if (end == pattern + 2 || bits < 0 || bits > 31)
                Warning("Error parsing fraction info from '%s'!\n", name);
            else
                fraction = static_cast<int>(bits);
            // Changes the caller's definition: extra slot 0 receives the fraction, the same slot
            // CreateGrannyDataTypeDefinition fills.
            GrannySetMemberExtra(type, 0, fraction);
        }
        descriptor.Add(usage, attributeType, GrannyGetMemberArrayWidth(type), fraction, 0);
    }
}

granny_data_type_definition* Granny::CreateGrannyDataTypeDefinition(const VertexDescriptor& descriptor)
{
    const std::vector<AttributeDescription>& attributes = descriptor.GetDescriptions();
    // The caller owns the array and has to release it with delete[]. One entry more than the
    // attributes is needed for the end marker.
    auto* type = new granny_data_type_definition[attributes.size() + 1];
    static const char* const GRANNY_TEXTURES[2] = {"TextureCoordinates0", "TextureCoordinates1"};
    static const char* const GRANNY_DIFFUSECOLORS[2] = {"DiffuseColor0", "DiffuseColor1"};
    int textures = 0;
    int colors = 0;
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        const AttributeDescription& a = attributes[i];
        const char* name = "";
        switch (a.usage)
        {
        case ATTRIBUTEUSAGE_POSITION: name = "Position"; break;
        case ATTRIBUTEUSAGE_NORMAL: name = "Normal"; break;
        case ATTRIBUTEUSAGE_TANGENT: name = "Tangent"; break;
        case ATTRIBUTEUSAGE_BINORMAL: name = "Binormal"; break;
        // Names are given out in order of appearance, so the second texture attribute becomes
        // "TextureCoordinates1"; from the third on the name is empty. Colors work the same way.
        case ATTRIBUTEUSAGE_TEXTURE: name = textures < 2 ? GRANNY_TEXTURES[textures++] : ""; break;
        case ATTRIBUTEUSAGE_COLOR: name = colors < 2 ? GRANNY_DIFFUSECOLORS[colors++] : ""; break;
        default: break;
        }
        granny_member_type memberType = GrannyUInt8Member;
        switch (a.type)
        {
        case ATTRIBUTETYPE_FLOAT: memberType = GrannyReal32Member; break;
        case ATTRIBUTETYPE_U8: memberType = GrannyUInt8Member; break;
        case ATTRIBUTETYPE_S8: memberType = GrannyInt8Member; break;
        case ATTRIBUTETYPE_U16: memberType = GrannyUInt16Member; break;
        case ATTRIBUTETYPE_S16: memberType = GrannyInt16Member; break;
        case ATTRIBUTETYPE_U32: memberType = GrannyUInt32Member; break;
        case ATTRIBUTETYPE_S32: memberType = GrannyInt32Member; break;
        }
        GrannySetMember(&type[i], memberType, name, a.components);
        GrannySetMemberExtra(&type[i], 0, a.frac);
    }
    // Ends the list for readers such as GetVertexDescriptor, which would otherwise run past the
    // array.
    GrannySetMember(&type[attributes.size()], GrannyEndMember, nullptr, 0);
    return type;
}
