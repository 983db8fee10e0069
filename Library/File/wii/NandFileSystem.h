#pragma once
// Directory-level operations in internal flash and the save banner, the file
// "/banner.bin" in the game's home directory that the console's data
// management screen shows.

#include "Library/Base/Singleton.h"

struct NANDBanner;

class NandFileSystem : public Singleton<NandFileSystem>
{
public:
    enum Permissions
    {
        PERMISSION_OTHER_READ = 1,
        PERMISSION_OTHER_WRITE = 2,
        PERMISSION_GROUP_READ = 4,
        PERMISSION_GROUP_WRITE = 8,
        PERMISSION_OWNER_READ = 16,
        PERMISSION_OWNER_WRITE = 32,
        PERMISSION_OTHER_RW = 3,
        PERMISSION_GROUP_RW = 12,
        PERMISSION_OWNER_RW = 48,
        PERMISSION_ALL_RW = 63,
    };
    enum BannerFlags
    {
        BANNER_FLAG_ANIM_LOOP = 0,
        BANNER_FLAG_NOTCOPY = 1,
        BANNER_FLAG_ANIM_BOUNCE = 16,
        BANNER_FLAG_ANIM_MASK = 16,
    };
    enum BannerIconSpeed
    {
        BANNER_ICON_SPEED_FAST = 1,
        BANNER_ICON_SPEED_NORMAL = 2,
        BANNER_ICON_SPEED_SLOW = 3,
    };

    static constexpr int BLOCK_SIZE = 16384;
    static constexpr int BANNER_TEXTURE_SIZE = 0x6000;
    static constexpr int BANNER_ICON_SIZE = 4608;
    static constexpr int BANNER_ICON_MAX = 8;
    // Buffers for flash paths hold this many bytes, terminator included.
    static constexpr int PATH_SIZE = 64;

    NandFileSystem() = default;
    ~NandFileSystem() override;

    void Init();
    void Exit();

    bool CreateFile(const char* path, Permissions permissions, unsigned char attributes);
    bool ChangeDirectory(const char* path);
    bool GetCurrentDirectory(char* out); // out: PATH_SIZE bytes
    bool GetHomeDirectory(char* out);    // out: PATH_SIZE bytes
    bool Delete(const char* path);
    // Any answer but "no such file" counts as existing (a damaged file is there).
    bool FileExists(const char* path);
    bool CheckFreeBlocks(unsigned long blocks, unsigned long inodes, unsigned long& answer);
    int CalcBlocksNeeded(int bytes) const;
    int GetLastResult() const { return lastResult; }
    bool IsInitialised() const { return isInitialised; }

    void InitBanner(BannerFlags flags, const char* title, const char* subtitle);
    void SetBannerTexture(unsigned char* texture);
    void SetBannerIcons(int count, unsigned char** icons, BannerIconSpeed* speeds);
    int GetBannerSize(int count) const;
    void FreeBanner();
    bool GetBannerFileName(char* out); // out: PATH_SIZE bytes
    bool SaveBanner();
    bool HasBanner();

    const NANDBanner* GetBanner() const { return banner; }
    int GetBannerIconCount() const { return bannerIconCount; }

private:
    // Keeps the result, stops on a damaged flash, true for success.
    bool Keep(long result);

    bool isInitialised = false;
    int lastResult = 0;
    NANDBanner* banner = nullptr;             // 32-byte aligned inside bannerMemory
    unsigned char* bannerMemory = nullptr;
    int bannerIconCount = 0;
    bool isBannerTextureSet = false;
};
