/*
 * Creates, deletes and looks up flash files, and holds the save banner in memory until SaveBanner
 * writes it out. Results of the directory-level flash calls go through Keep, which stores them in
 * lastResult and lets NandFile::CheckResult stop on a damaged flash. InitBanner has to come before
 * the texture and icon setters, which refuse to work without a record, and calling it again resets
 * the icon count. SaveBanner creates the file if needed and writes it through a NandFile.
 */
#include "Library/File/wii/NandFileSystem.h"

#include "Console/NAND/NAND.h"
#include "Library/Debug/Debug.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/wii/NandFile.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The 8-bit text as 16-bit characters, at most NAND_BANNER_COMMENT_CHARS, zero-filled.
void Widen(const char* text, char16_t (&out)[NAND_BANNER_COMMENT_CHARS + 1])
{
    std::memset(out, 0, sizeof(out));
    // Stops before the last element, which stays zero as the end mark. Going through unsigned char
    // keeps byte 0xE9 at 0x00E9 rather than sign-extending it to 0xFFE9, and a null text gives an
    // empty one.
    for (int i = 0; text && text[i] && i < NAND_BANNER_COMMENT_CHARS; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

} // namespace

NandFileSystem::~NandFileSystem() { FreeBanner(); }

void NandFileSystem::Init()
{
    // The flash stand-in names the folder; the game goes on, and saving then fails.
    if (!Keep(NANDInit()))
        Error("NandFileSystem::Init: internal flash cannot be used (result %d)\n", lastResult);
    lastResult = 0;
    bannerIconCount = 0;
    isBannerTextureSet = false;
    isInitialised = true;
}

void NandFileSystem::Exit()
{
    isInitialised = false;
    FreeBanner();
}

bool NandFileSystem::Keep(long result)
{
    lastResult = static_cast<int>(result);
    NandFile::CheckResult(result);
    return result == NAND_RESULT_OK;
}

bool NandFileSystem::CreateFile(const char* path, Permissions permissions, unsigned char attributes)
{
    return Keep(NANDCreate(path, static_cast<uint8_t>(permissions), attributes));
}

bool NandFileSystem::ChangeDirectory(const char* path) { return Keep(NANDChangeDir(path)); }

bool NandFileSystem::GetCurrentDirectory(char* out) { return Keep(NANDGetCurrentDir(out)); }

bool NandFileSystem::GetHomeDirectory(char* out) { return Keep(NANDGetHomeDir(out)); }

bool NandFileSystem::Delete(const char* path) { return Keep(NANDDelete(path)); }

bool NandFileSystem::CheckFreeBlocks(unsigned long blocks, unsigned long inodes, unsigned long& answer)
{
    uint32_t bits = 0;
    // True says only that the check ran; what it found is in answer, which is written on failure
    // too.
    const bool ok = Keep(NANDCheck(static_cast<uint32_t>(blocks), static_cast<uint32_t>(inodes), &bits));
    answer = bits;
    return ok;
}

// Rounds up: 1 and 16384 bytes take one block, 16385 takes two (32768 / 16384). bytes must stay at
// or below INT_MAX - 16383 so that the sum does not overflow.
int NandFileSystem::CalcBlocksNeeded(int bytes) const { return bytes <= 0 ? 0 : (bytes + BLOCK_SIZE - 1) / BLOCK_SIZE; }

void NandFileSystem::InitBanner(BannerFlags flags, const char* title, const char* subtitle)
{
    if (!banner)
    {
        unsigned char* aligned = nullptr;
        bannerMemory = AlignedBuffer::AllocateRaw(sizeof(NANDBanner), 32, false, aligned);
        banner = new (aligned) NANDBanner;
    }
    char16_t wideTitle[NAND_BANNER_COMMENT_CHARS + 1];
    char16_t wideSubtitle[NAND_BANNER_COMMENT_CHARS + 1];
    Widen(title, wideTitle);
    Widen(subtitle, wideSubtitle);
    NANDInitBanner(banner, static_cast<uint32_t>(flags), wideTitle, wideSubtitle);
    bannerIconCount = 0;
    isBannerTextureSet = false;
}

void NandFileSystem::SetBannerTexture(unsigned char* texture)
{
    if (!banner || !texture)
    {
        Error("NandFileSystem::SetBannerTexture: no banner record or no texture\n");
        return;
    }
    std::memcpy(banner->bannerTexture, texture, BANNER_TEXTURE_SIZE);
    isBannerTextureSet = true;
}

void NandFileSystem::SetBannerIcons(int count, unsigned char** icons, BannerIconSpeed* speeds)
{
    // Checked before anything is copied, so a refused call leaves the record as it was. A count of
    // 0 may come with null arrays.
    if (!banner || count < 0 || count > BANNER_ICON_MAX || (count > 0 && (!icons || !speeds)))
    {
        Error("NandFileSystem::SetBannerIcons: bad icons (%d)\n", count);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        std::memcpy(banner->iconTexture[i], icons[i], BANNER_ICON_SIZE);
        NANDBannerSetIconSpeed(banner, i, static_cast<uint32_t>(speeds[i]));
    }
    // Speed 0 after the last icon ends the animation.
    if (count < BANNER_ICON_MAX)
        NANDBannerSetIconSpeed(banner, count, 0);
    bannerIconCount = count;
}

// Two icons give 24736 + 9216 = 33952 bytes; SaveBanner writes just that many from the front of
// the record.
int NandFileSystem::GetBannerSize(int count) const { return 24736 + BANNER_ICON_SIZE * count; }

void NandFileSystem::FreeBanner()
{
    delete[] bannerMemory;
    bannerMemory = nullptr;
    banner = nullptr;
    bannerIconCount = 0;
    isBannerTextureSet = false;
}

bool NandFileSystem::GetBannerFileName(char* out)
{
    char home[NAND_MAX_PATH];
    if (!GetHomeDirectory(home))
        return false;
    const int n = std::snprintf(out, PATH_SIZE, "%s/banner.bin", home);
    // snprintf returns the length it wanted to write, so 64 or more means the name was cut. With
    // the 11 characters of /banner.bin the home path may have 52 at most.
    return n > 0 && n < PATH_SIZE;
}

bool NandFileSystem::SaveBanner()
{
    if (!banner)
        return false;
    char name[PATH_SIZE];
    if (!GetBannerFileName(name))
        return false;
    // An existing banner file is written over from its start.
    if (!CreateFile(name, PERMISSION_OWNER_RW, 0) && lastResult != NAND_RESULT_EXISTS)
        return false;
    NandFile file;
    if (!file.Open(name, "rw"))
    {
        lastResult = file.GetLastResult();
        return false;
    }
    const unsigned size = static_cast<unsigned>(GetBannerSize(bannerIconCount));
    const bool written = file.Write(banner, size) == size;
    // Closed whatever the write gave, which is why the two results are joined only at the return.
    const bool closed = file.Close();
    lastResult = file.GetLastResult();
    return written && closed;
}

bool NandFileSystem::HasBanner()
{
    char name[PATH_SIZE];
    return GetBannerFileName(name) && FileExists(name);
}

bool NandFileSystem::FileExists(const char* path)
{
    NandFile file;
    file.Open(path, "r");
    // Taken before Close, which would put its own result over that of Open.
    const int result = file.GetLastResult();
    if (file.IsValid())
        file.Close();
    lastResult = result;
    return result != NAND_RESULT_NOEXISTS;
}
