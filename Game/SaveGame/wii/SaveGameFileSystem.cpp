/*
 * Carries out the save files' operations on the flash file system and builds the save banner from
 * two texture files. The home path is read once and kept, and later calls only compare it with the
 * current directory. Failures are kept for the caller in three places: the status for directory,
 * space and banner trouble, the last open result, and the answer of the last space check. Prepare
 * counts a missing banner, so its check also covers the file that CreateBanner adds afterwards.
 */
#include "Game/SaveGame/wii/SaveGameFileSystem.h"

#include "Console/GX/TPL.h"
#include "Console/NAND/NAND.h"
#include "Library/Debug/Debug.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/NandFile.h"
#include "Library/File/wii/NandFileSystem.h"

#include <cstring>

bool SaveGameFileSystem::GotoHomeDirectory()
{
    NandFileSystem& nand = NandFileSystem::Instance();
    if (!wasHomeDirectoryRead)
    {
        if (!nand.GetHomeDirectory(homeDirectory))
        {
            status = SaveGameManager::STATUS_FILESYSTEM_CORRUPTED;
            return false;
        }
        // Set only after a successful read, so a failed one is tried again on the next call.
        wasHomeDirectoryRead = true;
    }
    char current[NandFileSystem::PATH_SIZE];
    // When the current directory cannot be read, the change below is made anyway.
    if (nand.GetCurrentDirectory(current) && std::strcmp(current, homeDirectory) == 0)
        return true;
    if (!nand.ChangeDirectory(homeDirectory))
    {
        status = SaveGameManager::STATUS_FILESYSTEM_CORRUPTED;
        return false;
    }
    return true;
}

bool SaveGameFileSystem::FileExists(const char* name)
{
    return GotoHomeDirectory() && NandFileSystem::Instance().FileExists(name);
}

File* SaveGameFileSystem::OpenFile(const char* name, const char* mode)
{
    if (!GotoHomeDirectory())
        return nullptr;
    NandFileSystem& nand = NandFileSystem::Instance();
    // A file that is already there is no failure here: creation reports NAND_RESULT_EXISTS and the
    // open below goes on with that file. Any other result ends the call.
    if (std::strchr(mode, 'w') != nullptr &&
        !nand.CreateFile(name, NandFileSystem::PERMISSION_OWNER_RW, 0) && nand.GetLastResult() != NAND_RESULT_EXISTS)
    {
        lastOpenResult = nand.GetLastResult();
        return nullptr;
    }
    NandFile* file = new NandFile;
    if (!file->Open(name, mode))
    {
        // The result lives in the file object, so it is copied before the delete.
        lastOpenResult = file->GetLastResult();
        delete file;
        return nullptr;
    }
    // The caller owns the object and gives it back through CloseFile, which closes and deletes it.
    return file;
}

int SaveGameFileSystem::WriteFile(File* file, void* buffer, int size)
{
    // A null file or a size of zero or less gives 0, so a negative size never reaches the cast to
    // unsigned.
    return file != nullptr && size > 0 ? static_cast<int>(file->Write(buffer, static_cast<unsigned>(size))) : 0;
}

int SaveGameFileSystem::ReadFile(File* file, void* buffer, int size)
{
    return file != nullptr && size > 0 ? static_cast<int>(file->Read(buffer, static_cast<unsigned>(size))) : 0;
}

void SaveGameFileSystem::CloseFile(File* file)
{
    if (file == nullptr)
        return;
    file->Close();
    delete file;
}

bool SaveGameFileSystem::DeleteFile(const char* name)
{
    if (!GotoHomeDirectory())
        return false;
    return NandFileSystem::Instance().Delete(name);
}

bool SaveGameFileSystem::Prepare(int files, int size, int lastSize, int& blocksNeeded)
{
    // The only place that resets the status; an error set by another call stays until the next
    // Prepare.
    status = SaveGameManager::STATUS_OK;
    if (!GotoHomeDirectory())
        return false;
    NandFileSystem& nand = NandFileSystem::Instance();
    // The count includes the last file. Six files of 81888 bytes with a last one of 5088 take 5
    // blocks of 16 KB five times and 1 block once, 26 in all.
    int needed = nand.CalcBlocksNeeded(size) * (files - 1) + nand.CalcBlocksNeeded(lastSize);
    if (!nand.HasBanner())
    {
        ++files;
        // Sized for one icon, the number CreateBannerFile sets.
        needed += nand.CalcBlocksNeeded(nand.GetBannerSize(1));
    }
    // Stored before the check, so the caller has the number to show even when the space is
    // lacking.
    blocksNeeded = needed;
    unsigned long answer = 0;
    lastCheckFailed = !nand.CheckFreeBlocks(static_cast<unsigned long>(needed), static_cast<unsigned long>(files), answer);
    lastCheckAnswer = answer;
    if (lastCheckFailed)
    {
        status = SaveGameManager::STATUS_FILESYSTEM_CORRUPTED;
        return false;
    }
    // Space is tested before inodes, so when both run short the status names the space.
    if (answer & (NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE))
    {
        status = SaveGameManager::STATUS_NOT_ENOUGH_SPACE;
        return false;
    }
    if (answer & (NAND_CHECK_HOME_NO_INODES | NAND_CHECK_SYS_NO_INODES))
    {
        status = SaveGameManager::STATUS_NOT_ENOUGH_INODES;
        return false;
    }
    return true;
}

const char* SaveGameFileSystem::DescribeLastCheck() const
{
    // Tested first, since the answer bits say nothing when the check itself failed.
    if (lastCheckFailed)
        return "the space check failed";
    // The most telling answer first: the flash as a whole before the game's share of it.
    if (lastCheckAnswer & NAND_CHECK_SYS_NO_SPACE)
        return "too few free blocks on the flash";
    if (lastCheckAnswer & NAND_CHECK_HOME_NO_SPACE)
        return "too few free blocks for the game";
    if (lastCheckAnswer & NAND_CHECK_SYS_NO_INODES)
        return "too few free files on the flash";
    if (lastCheckAnswer & NAND_CHECK_HOME_NO_INODES)
        return "too few free files for the game";
    return "room enough";
}

bool SaveGameFileSystem::CreateBanner(const char* title, const char* comment)
{
    if (!GotoHomeDirectory())
        return false;
    // An existing banner is kept as it is, whatever title and comment are passed.
    if (NandFileSystem::Instance().HasBanner())
        return true;
    if (CreateBannerFile(title, comment))
        return true;
    status = SaveGameManager::STATUS_FILESYSTEM_CORRUPTED;
    return false;
}

namespace {

// Image 0 of a bound file when it holds at least `size` texel bytes.
unsigned char* BannerImage(const TPLPalette& palette, uint32_t size, const char* path)
{
    const TPLDescriptor* image = TPLGet(&palette, 0);
    if (image == nullptr || image->textureHeader == nullptr || image->textureHeader->dataSize < size)
    {
        Error("%s: image 0 holds fewer than %u bytes\n", path, static_cast<unsigned>(size));
        return nullptr;
    }
    // The pointer leads into the loaded file's block, so it is good only until that block is
    // deleted.
    return const_cast<unsigned char*>(image->textureHeader->data);
}

} // namespace

bool SaveGameFileSystem::CreateBannerFile(const char* title, const char* comment)
{
    if (!GotoHomeDirectory())
        return false;
    TPLPalette bannerTpl;
    TPLPalette iconTpl;
    unsigned char* bannerBlock = nullptr;
    unsigned char* iconBlock = nullptr;
    bool saved = false;
    // If the first load fails the second never runs, which is why both block pointers start as
    // null: the deletes at the end then have nothing to free.
    if (TPLGetPalette(&bannerTpl, BANNER_TEXTURE_FILE, &bannerBlock) &&
        TPLGetPalette(&iconTpl, BANNER_ICON_FILE, &iconBlock))
    {
        unsigned char* texture = BannerImage(bannerTpl, NandFileSystem::BANNER_TEXTURE_SIZE, BANNER_TEXTURE_FILE);
        unsigned char* icon = BannerImage(iconTpl, NandFileSystem::BANNER_ICON_SIZE, BANNER_ICON_FILE);
        if (texture != nullptr && icon != nullptr)
        {
            NandFileSystem& nand = NandFileSystem::Instance();
            nand.InitBanner(NandFileSystem::BANNER_FLAG_ANIM_LOOP, title, comment);
            nand.SetBannerTexture(texture);
            NandFileSystem::BannerIconSpeed speed = NandFileSystem::BANNER_ICON_SPEED_SLOW;
            nand.SetBannerIcons(1, &icon, &speed);
            // Both texture blocks are still allocated here; they are deleted only after the banner
            // is saved and freed.
            saved = nand.SaveBanner();
            nand.FreeBanner();
        }
    }
    delete[] bannerBlock;
    delete[] iconBlock;
    return saved;
}

bool TPLGetPalette(TPLPalette* palette, const char* path, unsigned char** buffer)
{
    *buffer = nullptr;
    FileSystem& files = FileSystem::Instance();
    const unsigned length = files.FileLength(path, true);
    if (length == 0)
    {
        Error("%s: missing or empty\n", path);
        return false;
    }
    // Rounds up to a multiple of 32: 100 bytes become 128, while 128 stay 128.
    const unsigned rounded = (length + 31u) & ~31u;
    unsigned char* aligned = nullptr;
    // Two pointers come back: the aligned one is for reading and binding, the raw block is the one
    // to delete.
    unsigned char* block = AlignedBuffer::AllocateRaw(rounded, 32, false, aligned);
    const unsigned got = files.OpenToMemory(path, aligned, length);
    const char* reason = nullptr;
    // A short read skips the bind and leaves the reason null, so the message then says "short
    // read".
    if (got != length || !TPLBind(palette, aligned, length, &reason))
    {
        Error("%s: not a texture file (%s)\n", path, reason != nullptr ? reason : "short read");
        delete[] block;
        return false;
    }
    *buffer = block;
    return true;
}
