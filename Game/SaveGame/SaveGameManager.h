#pragma once
// The five save slots and the settings file in internal flash: checks and
// creates the files, reads slot summaries for the menus, saves a slot at once
// or in the background, loads a slot and applies it once the level is built,
// deletes damaged slots, keeps the options, and reports what went wrong
// through one status code.
//
// A profile file ("zav01.sav" .. "zav05.sav", 81888 bytes): word 0 (always
// 0), the count N of object records, then one zlib stream of the profile
// record and N object records, zeros after it. A record is a check word (0),
// the text length L (at most 8184) and L bytes of text lines.

#include "Game/SaveGame/ProfileInfo.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

#include <cstdint>

class File;
class NandFile;
class ZStream;
class SaveGameFileSystem;

class SaveGameManager : public Singleton<SaveGameManager>
{
public:
    enum Status
    {
        STATUS_OK = 0,
        STATUS_NOT_ENOUGH_SPACE = 1,
        STATUS_NOT_ENOUGH_INODES = 2,
        STATUS_FILESYSTEM_CORRUPTED = 3,
        STATUS_READ_ERROR = 4,
        STATUS_WRITE_ERROR = 5,
        STATUS_DELETE_ERROR = 6,
        STATUS_SAVING = 7,
    };

    static constexpr int PROFILE_COUNT = 5;
    static constexpr unsigned PROFILE_FILE_SIZE = 81888;
    static constexpr unsigned SETTINGS_FILE_SIZE = 5088;
    static constexpr unsigned STREAM_OFFSET = 8;
    static constexpr unsigned RECORD_HEADER_SIZE = 8;
    static constexpr unsigned RECORD_TEXT_SIZE = 8184;
    static constexpr unsigned RECORD_BUFFER_SIZE = RECORD_HEADER_SIZE + RECORD_TEXT_SIZE;
    static constexpr int COMPRESSION_LEVEL = 1;
    static const char* const PROFILE_FILE_NAMES[PROFILE_COUNT];
    static constexpr const char* SETTINGS_FILE_NAME = "settings.sav";
    static constexpr const char* PROFILE_RECORD_NAME = "Profile Info";

    SaveGameManager();
    ~SaveGameManager() override;

    void Init();
    void Exit();

    bool PrepareProfiles();
    bool LoadProfileInfo(int slot);
    ProfileInfo* GetProfileInfo(int slot);
    void SetCurrentProfile(int slot) { currentProfile = slot; }
    Status GetStatus() const { return status; }

    // `empty` writes the slot as unused and leaves its status on success.
    bool SaveProfile(int slot, bool empty);
    bool BeginSaveProfileAsync(int slot, File** file);
    bool IsAsyncSaveDone(File** file);
    // The save counts only when `succeeded` and the flash took every byte.
    bool EndSaveProfileAsync(bool succeeded, File** file);

    // Reads the slot and, when it holds a game, switches to its level, whose
    // build applies the slot. A slot read whole that holds no game starts
    // nothing; a file that cannot be read, or is damaged, fails (a damaged
    // file whose summary was known still switches, its level as built).
    enum LoadResult
    {
        LOAD_STARTED,
        LOAD_NO_GAME,
        LOAD_FAILED,
    };
    LoadResult LoadSavedGame(int slot);
    bool LoadProfile(int slot) { return LoadSavedGame(slot) == LOAD_STARTED; }
    bool SerializeFromSaveData();
    bool DeleteProfile(int slot);

    bool LoadSettings();
    bool SaveSettings();

    void GetErrorTextIDs(int& title, int& body, int& blocks, int& button) const;

    static unsigned CalcCrc(const unsigned char*, unsigned int) { return 0; }
    void ValuesToProfileInfo(ProfileInfo& profile);
    void ProfileInfoToValues(ProfileInfo& profile);

    // Slot -1 means slot 2.
    static int SlotIndex(int slot) { return slot == -1 ? 2 : slot; }
    static bool IsSlot(int slot) { return SlotIndex(slot) >= 0 && SlotIndex(slot) < PROFILE_COUNT; }

    // Builds the image of a slot's file in the file buffer from the objects
    // now in the casts; false when a record or the stream does not fit.
    bool WriteProfileBuffer(int slot, bool empty, uint32_t& objectCount);
    // Checks the file buffer whole: word 0, every record, the stream's end and
    // the zeros after it, the count and the record texts.
    bool CheckProfileBuffer();
    // The summary of the file in the buffer, after the whole check.
    bool ReadSummary(ProfileInfo& profile) { return CheckProfileBuffer() && ReadProfileRecord(profile); }
    // Puts a file image into the buffer as if read (tools, fuzzing); zeros
    // after `size` bytes.
    void SetFileImage(const unsigned char* bytes, unsigned size);
    const unsigned char* GetFileBuffer() const { return fileBuffer; }
    const unsigned char* GetSettingsBuffer() const { return settingsBuffer; }

    bool isInitialized = false;
    int currentProfile = -1;
    ProfileInfo profiles[PROFILE_COUNT];
    SaveGameFileSystem* fileSystem = nullptr;
    Status status = STATUS_OK;
    String gameTitle;
    String gameComment;
    int blocksNeeded = 0;
    int profileToUse = -1;
    bool isLoadingFromSaveData = false;
    int virtualTimeStamp = 0;

private:
    SaveGameManager(const SaveGameManager&) = delete;
    SaveGameManager& operator=(const SaveGameManager&) = delete;

    // Reads the slot's file into the file buffer; false when it cannot be
    // opened or read whole, or its first word is not 0.
    bool ReadProfileFile(int slot);
    // A slot whose file is empty, or whose profile record still reads and
    // says it holds no game: re-creating it cannot lose a game.
    bool HoldsNoGame(int slot);
    // Names the slot's file, why its save failed and that the old file stays.
    void ReportFailedSave(int slot, const char* why);
    // The profile record of the file buffer into `profile` (after a check).
    bool ReadProfileRecord(ProfileInfo& profile);
    bool RestoreObjects();
    bool WriteFileBuffer(int slot, File*& file);
    // A background write still reading the file buffer is waited for and
    // ended before anything else touches the buffer or the slots.
    void EndPendingWrite();
    // Waits for the background write, closes its file and reports a failure:
    // whether the flash took the whole file.
    bool CloseAsyncFile(NandFile* nandFile);
    void FinishAsyncSave(bool succeeded);
    // After a failed write flash keeps the old file: its summary is read again.
    void AfterFailedWrite(int slot);
    // The run's account lists the files on flash and the slots' states, the
    // saves (file, object records, stamp, level, the player's place) and the
    // loads and restores.
    void NoteFlashFiles();
    void NoteSave(int slot, uint32_t objectCount);
    static void NoteAccount(const String& line);

    // Why the last slot read failed, for the report that names the file.
    String readFault;
    unsigned char* fileBlock = nullptr;
    unsigned char* fileBuffer = nullptr;
    unsigned char* objectBlock = nullptr;
    unsigned char* objectBuffer = nullptr;
    unsigned char* settingsBlock = nullptr;
    unsigned char* settingsBuffer = nullptr;
    // The background save in flight (its file handed to the caller), and one
    // ended here early that the caller's End still has to free.
    File* asyncFile = nullptr;
    int asyncSlot = -1;
    File* endedAsyncFile = nullptr;
    bool endedAsyncResult = false;
};
