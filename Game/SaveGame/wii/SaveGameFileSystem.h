#pragma once
// The save games' thin layer over internal flash: the home directory, file
// tests, opening, the space check and the save banner. Every operation goes
// to the home directory first; when that fails the status reads
// STATUS_FILESYSTEM_CORRUPTED and the operation fails.

#include "Game/SaveGame/SaveGameManager.h"

class File;
struct TPLPalette;

class SaveGameFileSystem
{
public:
    static constexpr int HOME_DIRECTORY_SIZE = 64;
    static constexpr const char* BANNER_TEXTURE_FILE = "<PP>/banner/banner.tpl";
    static constexpr const char* BANNER_ICON_FILE = "<PP>/banner/icon.tpl";

    bool GotoHomeDirectory();
    // A failure other than "no such file" counts as existing.
    bool FileExists(const char* name);
    // "w" in the mode creates the file first; null on failure.
    File* OpenFile(const char* name, const char* mode);
    int WriteFile(File* file, void* buffer, int size);
    int ReadFile(File* file, void* buffer, int size);
    void CloseFile(File* file);
    bool DeleteFile(const char* name);
    // Whether `files` more files fit, each but the last `size` bytes, the last
    // `lastSize`; `blocksNeeded` gets the 16 KB blocks asked for.
    bool Prepare(int files, int size, int lastSize, int& blocksNeeded);
    bool CreateBanner(const char* title, const char* comment);
    bool CreateBannerFile(const char* title, const char* comment);
    SaveGameManager::Status GetStatus() const { return status; }
    // The flash result of the last open that failed (0 when none has).
    int GetLastOpenResult() const { return lastOpenResult; }
    // What the flash answered to the last space check of Prepare: its
    // NAND_CHECK_* bits, "the check failed" when it could not answer.
    const char* DescribeLastCheck() const;

private:
    int lastOpenResult = 0;
    unsigned long lastCheckAnswer = 0;
    bool lastCheckFailed = false;
    bool wasHomeDirectoryRead = false;
    char homeDirectory[HOME_DIRECTORY_SIZE] = {};
    SaveGameManager::Status status = SaveGameManager::STATUS_OK;
};

// Reads the whole TPL file at `path` into a new 32-byte aligned buffer and
// binds it; the caller deletes *buffer (the raw block) after use. False, with
// nothing to free, when the file is missing or not a texture file.
bool TPLGetPalette(TPLPalette* palette, const char* path, unsigned char** buffer);
