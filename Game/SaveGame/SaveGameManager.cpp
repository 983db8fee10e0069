/*
 * Builds, checks, writes and restores the save slot files and the options file on flash. A profile
 * image is a check word, an object count and one zlib stream of text records, the slot's summary
 * first and then one per saved object. Saving fills fileBuffer from the running game and writes it
 * at once or asynchronously. Loading reads the image into fileBuffer and switches to the saved
 * level; SerializeFromSaveData later applies that same image. Saves and loads share fileBuffer and
 * objectBuffer, so they begin with EndPendingWrite, which finishes an asynchronous write still
 * using them.
 */
#include "Game/SaveGame/SaveGameManager.h"

#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/SaveGame/GameOptions.h"
#include "Game/SaveGame/SaveGameSerializer.h"
#include "Game/SaveGame/wii/SaveGameFileSystem.h"
#include "Game/World/World.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/MemFile.h"
#include "Library/File/ZStream.h"
#include "Library/File/wii/NandFile.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Platform/Platform.h"
#include "Library/Text/TextManager.h"

#include <cstdio>
#include <cstring>

// The position in this list is the slot index, so a changed order would attach the files already
// on flash to other slots.
const char* const SaveGameManager::PROFILE_FILE_NAMES[PROFILE_COUNT] = {"zav01.sav", "zav02.sav", "zav03.sav",
                                                                        "zav04.sav", "zav05.sav"};

namespace {

void PutSaveWord(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

uint32_t GetSaveWord(const unsigned char* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// The record text under construction. A record or a line that would be cut
// (the record buffer full, a line the reader could not take back whole)
// fails the save instead of writing a record that restores wrongly.
class RecordTextFile : public MemFile
{
public:
    unsigned Write(const void* src, unsigned n) override
    {
        const char* text = static_cast<const char*>(src);
        if (n == 0 || text[n - 1] != '\n')
            isCut = true; // the formatter cut the line
        // Counts the characters since the last newline: a line of exactly BLOCK_LINE_LIMIT
        // characters passes, one more marks the cut. Starting from 0 on each call is enough
        // because a write that does not finish its line is already marked.
        unsigned run = 0;
        for (unsigned i = 0; i < n; ++i)
        {
            run = text[i] == '\n' ? 0 : run + 1;
            if (run > static_cast<unsigned>(AsciiSerializer::BLOCK_LINE_LIMIT) || text[i] == 0)
                isCut = true;
        }
        const unsigned written = MemFile::Write(src, n);
        if (written < n)
            isCut = true;
        return written;
    }
    // Stays set through later writes until WriteProfileBuffer clears it for the next record, so
    // one bad line spoils the whole record.
    bool isCut = false;
};

// The zlib stream of a profile image, record by record.
class ProfileStream
{
public:
    ProfileStream(unsigned char* image, unsigned char* record) : image(image), record(record) {}

    bool Open()
    {
        if (GetSaveWord(image) != SaveGameManager::CalcCrc(nullptr, 0))
            return false;
        return stream.OpenRead(image + SaveGameManager::STREAM_OFFSET,
                               SaveGameManager::PROFILE_FILE_SIZE - SaveGameManager::STREAM_OFFSET);
    }
    // The next record into the record buffer: exactly its header and L bytes.
    bool Next(unsigned& length)
    {
        if (!ReadFully(record, SaveGameManager::RECORD_HEADER_SIZE))
            return false;
        length = GetSaveWord(record + 4);
        // The length has to be compared with the room in the record buffer before the text is
        // read, or a damaged header would make ReadFully write past the end.
        if (GetSaveWord(record) != SaveGameManager::CalcCrc(nullptr, 0) || length > SaveGameManager::RECORD_TEXT_SIZE)
            return false;
        return ReadFully(record + SaveGameManager::RECORD_HEADER_SIZE, length);
    }
    // The stream ends here (its check sum verified by zlib) and only zeros follow it.
    bool AtEnd()
    {
        // Asks for one byte more, so a stream with data left over fails here. GetTotalIn then
        // tells how many compressed bytes were used, and the rest of the image starts at
        // STREAM_OFFSET plus that number.
        unsigned char extra;
        if (stream.Read(&extra, 1) != 0 || stream.GetMode() != ZStream::MODE_READ)
            return false;
        const unsigned long end = SaveGameManager::STREAM_OFFSET + stream.GetTotalIn();
        for (unsigned long i = end; i < SaveGameManager::PROFILE_FILE_SIZE; ++i)
            if (image[i] != 0)
                return false;
        return true;
    }
    const char* Text() const { return reinterpret_cast<const char*>(record + SaveGameManager::RECORD_HEADER_SIZE); }

private:
    bool ReadFully(unsigned char* to, unsigned n)
    {
        unsigned got = 0;
        while (got < n)
        {
            const unsigned step = stream.Read(to + got, n - got);
            // A read may bring fewer bytes than asked for, so the loop goes on; without this exit
            // a stream that ends early would keep it running forever.
            if (step == 0)
                return false;
            got += step;
        }
        return true;
    }

    ZStream stream;
    unsigned char* image;
    unsigned char* record;
};

// The lines of a record text, each checked as the reader will take it.
class RecordLines
{
public:
    RecordLines(const char* text, unsigned length) : text(text), length(length) {}

    // False at the end of the text or for a line that is unterminated, too
    // long or holds a zero.
    bool Next(const char*& line, unsigned& size, unsigned limit)
    {
        if (at >= length)
            return false;
        const void* end = std::memchr(text + at, '\n', length - at);
        if (end == nullptr)
            return false;
        line = text + at;
        size = static_cast<unsigned>(static_cast<const char*>(end) - line);
        // Steps over the line and its newline, even if the line is then refused. The lines "AB"
        // and "C" take 5 bytes: the position goes from 0 to 3 and then to 5, the length of the
        // text.
        at += size + 1;
        return size <= limit && std::memchr(line, 0, size) == nullptr;
    }
    unsigned Position() const { return at; }

private:
    const char* text;
    unsigned length;
    unsigned at = 0;
};

bool LineStartsWith(const char* line, unsigned size, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // The line ends in a newline and not in a zero, so its size is compared first to keep memcmp
    // inside it.
    return size >= n && std::memcmp(line, prefix, n) == 0;
}

// The text between the line's first two double quotes; false without them.
bool QuotedSaveText(const char* line, unsigned size, String& out)
{
    const char* first = static_cast<const char*>(std::memchr(line, '"', size));
    if (first == nullptr)
        return false;
    const char* rest = first + 1;
    // Searches only what is left of the line. In class type: "Door" the line has 18 characters and
    // the first quote is at index 12, so 18 - 13 = 5 characters remain and Door is taken.
    const char* second = static_cast<const char*>(std::memchr(rest, '"', size - static_cast<unsigned>(rest - line)));
    if (second == nullptr)
        return false;
    out.Assign(rest, second);
    return true;
}

// Whole-text checks: every line terminated, within the reader's limit and
// free of zeros.
bool CheckAllLines(const char* text, unsigned length)
{
    RecordLines lines(text, length);
    const char* line;
    unsigned size;
    while (lines.Position() < length)
        if (!lines.Next(line, size, AsciiSerializer::BLOCK_LINE_LIMIT))
            return false;
    return true;
}

// Where an object record's data start and whom they are for.
struct ObjectRecordHead
{
    String castName;
    String objectName;
    unsigned dataOffset = 0; // just after the "OBJECT START" line
    bool hasSection = false; // else the record is skipped
};

// Skips to the OBJECT START line, which names the cast, then expects a class type line and one
// line more. If that last line starts with '[', it must name the object in quotes; if not, the
// record is still valid but has nothing to restore. The data offset is taken before the class type
// line, where the serializer has to start.
bool ParseObjectHead(const char* text, unsigned length, ObjectRecordHead& head)
{
    if (!CheckAllLines(text, length))
        return false;
    RecordLines lines(text, length);
    const char* line;
    unsigned size;
    const unsigned limit = AsciiSerializer::HEADER_LINE_LIMIT;
    do
    {
        if (!lines.Next(line, size, limit))
            return false;
    } while (!LineStartsWith(line, size, "OBJECT START"));
    if (!QuotedSaveText(line, size, head.castName))
        return false;
    head.dataOffset = lines.Position();
    String className;
    if (!lines.Next(line, size, limit) || !LineStartsWith(line, size, "class type: ") || !QuotedSaveText(line, size, className))
        return false;
    if (!lines.Next(line, size, limit))
        return false;
    head.hasSection = size > 0 && line[0] == '[';
    return !head.hasSection || QuotedSaveText(line, size, head.objectName);
}

// Passes only if the first three lines are the profile heading, a quoted class type and a
// [ProfileInfo] section with the expected name. Each Next in the chain moves on by one line, so
// the order of the terms is the order of the lines.
bool CheckProfileText(const char* text, unsigned length)
{
    if (!CheckAllLines(text, length))
        return false;
    RecordLines lines(text, length);
    const char* line;
    unsigned size;
    String quoted;
    const unsigned limit = AsciiSerializer::HEADER_LINE_LIMIT;
    return lines.Next(line, size, limit) && LineStartsWith(line, size, "# Profile Info") && lines.Next(line, size, limit) &&
           LineStartsWith(line, size, "class type: ") && QuotedSaveText(line, size, quoted) &&
           lines.Next(line, size, limit) && LineStartsWith(line, size, "[ProfileInfo]") && QuotedSaveText(line, size, quoted) &&
           quoted == SaveGameManager::PROFILE_RECORD_NAME;
}

// The member the record is for: the full name saved, or the name saved
// without its cast's prefix.
Object* FindSavedObject(Cast* cast, const String& savedName)
{
    if (CastMember* member = cast->FindMember(savedName.c_str(), 0))
        return member->object;
    // For the cast Hut and the saved name Door this looks for Hut|Door. WriteProfileBuffer passes
    // names through TrimCastFromObjectName, so the prefix may have to be put back.
    String full = cast->GetName();
    full += "|";
    full += savedName;
    CastMember* member = cast->FindMember(full.c_str(), 0);
    return member != nullptr ? member->object : nullptr;
}

// Pairs PushHint with PopHint over a scope, so that each early return in the methods below still
// pops the hint. Copying is forbidden because a copy would pop a second time.
class Mem2Hint
{
public:
    Mem2Hint() { PushHint(HEAPHINT_MEM2); }
    ~Mem2Hint() { PopHint(); }
    Mem2Hint(const Mem2Hint&) = delete;
    Mem2Hint& operator=(const Mem2Hint&) = delete;
};

// The player's place and heading as the profile record prints them ("%f"),
// its life and the items held, for the run's account.
String DescribeProfilePlace(const ProfileInfo& profile)
{
    String text = String::Create("position %f %f %f heading %f", static_cast<double>(profile.playerPosition.x),
                                 static_cast<double>(profile.playerPosition.y),
                                 static_cast<double>(profile.playerPosition.z),
                                 static_cast<double>(profile.playerAngleY));
    if (const Player* player = Player::singletonPointer)
        text += String::Create(", life %.2f", static_cast<double>(player->currentLife));
    text += ", holding";
    const std::vector<PlayerInventory::GameItem>& items = PlayerInventory::Instance().GetItems();
    for (const PlayerInventory::GameItem& item : items)
        if (item.data != nullptr && item.count > 0)
            text += String::Create(" %d x%d", item.data->nameId, item.count);
    if (items.empty())
        text += " nothing";
    return text;
}

} // namespace

SaveGameManager::SaveGameManager()
{
    // The returned block is the pointer that delete[] takes later; the 32-byte aligned buffer
    // handed back through the last argument is the one the methods work on.
    fileBlock = AlignedBuffer::AllocateRaw(PROFILE_FILE_SIZE, 32, false, fileBuffer);
    objectBlock = AlignedBuffer::AllocateRaw(RECORD_BUFFER_SIZE, 32, false, objectBuffer);
    settingsBlock = AlignedBuffer::AllocateRaw(SETTINGS_FILE_SIZE, 32, false, settingsBuffer);
    std::memset(fileBuffer, 0, PROFILE_FILE_SIZE);
    std::memset(objectBuffer, 0, RECORD_BUFFER_SIZE);
    std::memset(settingsBuffer, 0, SETTINGS_FILE_SIZE);
}

SaveGameManager::~SaveGameManager()
{
    // Exit waits for a running asynchronous write, which still reads fileBuffer, so it has to come
    // before the blocks are freed.
    Exit();
    delete[] fileBlock;
    delete[] objectBlock;
    delete[] settingsBlock;
}

void SaveGameManager::Init()
{
    if (fileSystem == nullptr)
        fileSystem = new SaveGameFileSystem;
    isInitialized = true;
}

void SaveGameManager::Exit()
{
    // Has to come before both deletes: a failed write makes it read the slot again through the
    // file system, and it leaves the closed file in endedAsyncFile.
    EndPendingWrite();
    delete endedAsyncFile;
    endedAsyncFile = nullptr;
    delete fileSystem;
    fileSystem = nullptr;
    gameTitle = String();
    gameComment = String();
    isInitialized = false;
}

ProfileInfo* SaveGameManager::GetProfileInfo(int slot) { return IsSlot(slot) ? &profiles[SlotIndex(slot)] : nullptr; }

// Sees to it that each slot and the options have a file, and fills the profiles from what is
// there. It counts the files, asks for room for the missing ones, creates or reads the slots one
// by one, and writes missing options and the banner last. When it returns false, status holds the
// kind of failure.
bool SaveGameManager::PrepareProfiles()
{
    EndPendingWrite();
    TextManager& texts = TextManager::Instance();
    gameTitle = String(texts.GetText(20000, 0));
    gameComment = String(texts.GetText(20001, 0));
    status = STATUS_OK;
    if (fileSystem == nullptr)
    {
        status = STATUS_FILESYSTEM_CORRUPTED;
        return false;
    }
    int count = 0;
    for (int slot = 0; slot < PROFILE_COUNT; ++slot)
    {
        // "Corrupted" marks a file still to be made.
        if (fileSystem->FileExists(PROFILE_FILE_NAMES[slot]))
        {
            profiles[slot].status = ProfileInfo::PROFILE_UNUSED;
            ++count;
        }
        else
        {
            profiles[slot].status = ProfileInfo::PROFILE_CORRUPTED;
        }
    }
    const bool hasSettings = fileSystem->FileExists(SETTINGS_FILE_NAME);
    if (hasSettings)
        ++count;
    // PROFILE_COUNT + 1 stands for the slots and the options file. With 5 slots, if 3 slot files
    // and the options are found, count is 4 and room for 6 - 4 = 2 files is asked for; with all 6
    // present nothing is asked.
    if (count < PROFILE_COUNT + 1 &&
        !fileSystem->Prepare(PROFILE_COUNT + 1 - count, PROFILE_FILE_SIZE, SETTINGS_FILE_SIZE, blocksNeeded))
    {
        status = fileSystem->GetStatus();
        // The flash-error screen says the flash is full; the report says
        // which files found no room and what the flash answered.
        String missing;
        for (int slot = 0; slot < PROFILE_COUNT; ++slot)
            if (profiles[slot].status == ProfileInfo::PROFILE_CORRUPTED)
                missing += String::Create("%s%s", missing.IsEmpty() ? "" : ", ", PROFILE_FILE_NAMES[slot]);
        if (!hasSettings)
            missing += String::Create("%s%s", missing.IsEmpty() ? "" : ", ", SETTINGS_FILE_NAME);
        Warning("The flash has no room for the save files %s (%d blocks): it answered %s\n", missing.c_str(),
                blocksNeeded, fileSystem->DescribeLastCheck());
        return false;
    }
    virtualTimeStamp = 0;
    for (int slot = 0; slot < PROFILE_COUNT; ++slot)
    {
        ProfileInfo& profile = profiles[slot];
        if (profile.status == ProfileInfo::PROFILE_CORRUPTED)
        {
            profile.Reset();
            profile.isInUse = false;
            if (!SaveProfile(slot, true))
            {
                status = STATUS_FILESYSTEM_CORRUPTED;
                return false;
            }
            continue;
        }
        LoadProfileInfo(slot);
        // LoadProfileInfo sets a read error for a damaged slot. The slot's own status keeps that
        // finding, and one damaged slot must not leave the whole manager in an error state.
        status = STATUS_OK;
        // A slot left empty or damaged by a cut start is made again, but only
        // when it cannot hold a game: a damaged game stays for the player.
        if (profile.status == ProfileInfo::PROFILE_CORRUPTED && HoldsNoGame(slot))
        {
            Warning("%s: it holds no game; written again as an empty slot\n", PROFILE_FILE_NAMES[slot]);
            profile.Reset();
            profile.isInUse = false;
            if (!SaveProfile(slot, true))
            {
                status = STATUS_FILESYSTEM_CORRUPTED;
                return false;
            }
            profile.status = ProfileInfo::PROFILE_UNUSED;
            continue;
        }
        // The counter follows the highest stamp in use: with all files in place and games stamped
        // 7, 12 and 9 it ends at 12, and the next save, which counts up first, gets 13.
        if (profile.isInUse && profile.virtualTimeStamp > virtualTimeStamp)
            virtualTimeStamp = profile.virtualTimeStamp;
    }
    if (!hasSettings)
        SaveSettings();
    if (!fileSystem->CreateBanner(gameTitle.c_str(), gameComment.c_str()))
    {
        status = STATUS_FILESYSTEM_CORRUPTED;
        return false;
    }
    NoteFlashFiles();
    return true;
}

void SaveGameManager::NoteFlashFiles()
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled() || fileSystem == nullptr)
        return;
    // Indexed by ProfileInfo::Status, so the order has to follow that enum: 0 in use, 1 unused, 2
    // damaged.
    static const char* const SLOT_STATES[] = {"in use", "unused", "damaged"};
    auto note = [&](const char* name, const char* state)
    {
        unsigned size = 0;
        if (File* file = fileSystem->OpenFile(name, "r"))
        {
            size = file->Length();
            fileSystem->CloseFile(file);
        }
        char line[128];
        std::snprintf(line, sizeof(line), "flash %s: %u bytes%s%s", name, size, state != nullptr ? ", " : "",
                      state != nullptr ? state : "");
        account.Note(line);
    };
    for (int slot = 0; slot < PROFILE_COUNT; ++slot)
        note(PROFILE_FILE_NAMES[slot], SLOT_STATES[profiles[slot].status]);
    note(SETTINGS_FILE_NAME, nullptr);
    note("banner.bin", nullptr);
}

// Fills fileBuffer with the slot's file and accepts it only at full size and with the expected
// check word; the records are not looked at here. When opening, reading or the check word fails,
// the reason goes into readFault for the caller's warning. The buffer is overwritten, so no
// asynchronous write may be running.
bool SaveGameManager::ReadProfileFile(int slot)
{
    std::memset(fileBuffer, 0, PROFILE_FILE_SIZE);
    if (fileSystem == nullptr)
        return false;
    File* file = fileSystem->OpenFile(PROFILE_FILE_NAMES[slot], "rb");
    if (file == nullptr)
    {
        Message("LoadProfile: Error opening file!\n");
        readFault = String::Create("it cannot be opened: %s", NandFile::DescribeResult(fileSystem->GetLastOpenResult()));
        return false;
    }
    const unsigned length = file->Length();
    const int got = fileSystem->ReadFile(file, fileBuffer, PROFILE_FILE_SIZE);
    fileSystem->CloseFile(file);
    if (got != static_cast<int>(PROFILE_FILE_SIZE))
    {
        Message("LoadProfile: Error reading file!\n");
        readFault = String::Create("it is %u bytes, not %u", length, PROFILE_FILE_SIZE);
        return false;
    }
    const uint32_t check = GetSaveWord(fileBuffer);
    if (check != CalcCrc(fileBuffer, PROFILE_FILE_SIZE))
    {
        readFault = String::Create("its check word is 0x%08X, not 0", check);
        return false;
    }
    return true;
}

// Walks through the whole image without changing a game object: the summary, as many object
// records as the count word says, then the end of the stream. A count that is too high fails at
// the first record that is not there, and one that is too low fails in AtEnd because data are
// left.
bool SaveGameManager::CheckProfileBuffer()
{
    Mem2Hint hint;
    ProfileStream stream(fileBuffer, objectBuffer);
    unsigned length = 0;
    if (!stream.Open() || !stream.Next(length) || !CheckProfileText(stream.Text(), length))
        return false;
    const uint32_t count = GetSaveWord(fileBuffer + 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        ObjectRecordHead head;
        if (!stream.Next(length) || !ParseObjectHead(stream.Text(), length, head))
            return false;
    }
    return stream.AtEnd();
}

void SaveGameManager::SetFileImage(const unsigned char* bytes, unsigned size)
{
    EndPendingWrite();
    std::memset(fileBuffer, 0, PROFILE_FILE_SIZE);
    // A short image keeps the zeros set above as its tail, a long one is cut at PROFILE_FILE_SIZE,
    // and null leaves the buffer all zero.
    if (bytes != nullptr)
        std::memcpy(fileBuffer, bytes, size < PROFILE_FILE_SIZE ? size : PROFILE_FILE_SIZE);
}

// Reads only the first record, so it can succeed on an image whose later records are damaged;
// HoldsNoGame relies on that.
bool SaveGameManager::ReadProfileRecord(ProfileInfo& profile)
{
    Mem2Hint hint;
    ProfileStream stream(fileBuffer, objectBuffer);
    unsigned length = 0;
    if (!stream.Open() || !stream.Next(length))
        return false;
    MemFile text;
    if (!text.OpenMemory(objectBuffer + RECORD_HEADER_SIZE, static_cast<int>(length), nullptr))
        return false;
    SaveGameSerializer reader(&text, false);
    reader.Update(PROFILE_RECORD_NAME, &profile);
    return true;
}

// Returns true in every case, also for a number that is no slot. What was found is in the
// profile's status, and a damaged file sets the manager's status to a read error as well.
bool SaveGameManager::LoadProfileInfo(int slot)
{
    if (!IsSlot(slot))
        return true;
    // The index is passed on to methods that call SlotIndex again, as AfterFailedWrite does with
    // LoadProfileInfo, so SlotIndex has to leave an index unchanged.
    slot = SlotIndex(slot);
    EndPendingWrite();
    ProfileInfo& profile = profiles[slot];
    const bool fileRead = ReadProfileFile(slot);
    if (fileRead && ReadSummary(profile))
    {
        if (profile.isInUse)
        {
            profile.status = ProfileInfo::PROFILE_OK;
        }
        else
        {
            profile.Reset();
            profile.status = ProfileInfo::PROFILE_UNUSED;
        }
        return true;
    }
    if (fileRead)
        readFault = "its compressed stream or its records are damaged";
    Warning("%s: %s; the slot reads as damaged\n", PROFILE_FILE_NAMES[slot], readFault.c_str());
    profile.Reset();
    profile.status = ProfileInfo::PROFILE_CORRUPTED;
    status = STATUS_READ_ERROR;
    return true;
}

// True only when the file is empty, or when its first record can be read and says that the slot is
// not in use. Doubt counts as a game: a file that cannot be opened, has another wrong size or has
// a broken first record gives false, and PrepareProfiles then leaves it alone.
bool SaveGameManager::HoldsNoGame(int slot)
{
    File* file = fileSystem->OpenFile(PROFILE_FILE_NAMES[slot], "rb");
    if (file == nullptr)
        return false;
    const unsigned length = file->Length();
    fileSystem->CloseFile(file);
    if (length == 0)
        return true;
    ProfileInfo summary;
    // Starts as in use, so that only a value read from the record can turn the answer to no game.
    summary.isInUse = true;
    return ReadProfileFile(slot) && ReadProfileRecord(summary) && !summary.isInUse;
}

void SaveGameManager::ReportFailedSave(int slot, const char* why)
{
    Warning("%s: the save failed: %s; the file stays as it was\n", PROFILE_FILE_NAMES[slot], why);
}

// The caller raises virtualTimeStamp before this and sets isInUse after it, because Reset clears
// that flag. Without a player the position and the angle stay 0.
void SaveGameManager::ValuesToProfileInfo(ProfileInfo& profile)
{
    profile.Reset();
    profile.virtualTimeStamp = virtualTimeStamp;
    profile.levelId = static_cast<int>(World::Instance().currentLevelId);
    if (Player* player = Player::singletonPointer)
    {
        profile.playerPosition = player->GetPosition();
        profile.playerAngleY = player->GetCurrentAngleY();
    }
}

void SaveGameManager::ProfileInfoToValues(ProfileInfo& profile)
{
    if (Player* player = Player::singletonPointer)
    {
        player->ForcePosition(profile.playerPosition);
        player->ForceAngleY(profile.playerAngleY);
    }
}

// Builds the complete file image in fileBuffer, using objectBuffer for one record at a time. The
// empty flag changes only isInUse; the object records are written either way. The slot's profile
// is overwritten with the live values, which is why a failed save has to read the old ones back.
bool SaveGameManager::WriteProfileBuffer(int slot, bool empty, uint32_t& objectCount)
{
    objectCount = 0;
    if (!IsSlot(slot))
        return false;
    slot = SlotIndex(slot);
    profileToUse = slot;
    ProfileInfo& profile = profiles[slot];
    ValuesToProfileInfo(profile);
    profile.isInUse = !empty;

    std::memset(fileBuffer, 0, PROFILE_FILE_SIZE);
    Mem2Hint hint;
    ZStream stream;
    if (!stream.OpenWrite(fileBuffer + STREAM_OFFSET, PROFILE_FILE_SIZE - STREAM_OFFSET, COMPRESSION_LEVEL))
        return false;
    RecordTextFile text;
    if (!text.OpenMemory(objectBuffer + RECORD_HEADER_SIZE, RECORD_TEXT_SIZE, nullptr))
    {
        Message("Error: Couldn't open memory file buffer!");
        return false;
    }
    // Puts the check word and the length in front of the text and compresses them as one piece.
    // Tell gives the length because each record is written from position 0, so what a longer
    // record left behind it is not included. A cut text or a short write fails the record.
    auto compressRecord = [&]() -> bool
    {
        const unsigned length = text.Tell();
        PutSaveWord(objectBuffer, CalcCrc(objectBuffer + RECORD_HEADER_SIZE, length));
        PutSaveWord(objectBuffer + 4, length);
        const unsigned size = RECORD_HEADER_SIZE + length;
        return !text.isCut && stream.Write(objectBuffer, size) == size;
    };

    bool ok;
    {
        // The summary has to be the first record, since ReadProfileRecord and CheckProfileBuffer
        // look for it there.
        text.Print("# Profile Info\n");
        SaveGameSerializer writer(&text, true);
        writer.Update(PROFILE_RECORD_NAME, &profile);
        ok = compressRecord();
    }
    for (Cast* cast : CastManager::Instance().GetAllCasts())
    {
        if (!ok)
            break;
        for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
        {
            Object* object = cast->GetMember(i)->object;
            if (object == nullptr || !object->IsUsingSaveData())
                continue;
            // One text file serves all the records, so it goes back to the start and drops the cut
            // mark each time. An earlier failure is not lost by this, as ok keeps it.
            text.Seek(0, File::SEEK_FROM_START);
            text.isCut = false;
            text.Print("OBJECT START \"%s\"\n", cast->GetName().c_str());
            String savedName(object->GetName());
            CastManager::TrimCastFromObjectName(cast, savedName);
            SaveGameSerializer writer(&text, true);
            writer.Update(savedName.c_str(), object);
            // Once false, ok stays false, but the remaining objects of this cast are still
            // written; the loop over the casts stops before the next one.
            ok = compressRecord() && ok;
            ++objectCount;
        }
    }
    // Flush and Close are called before ok is looked at, so the stream is closed after a failure
    // too.
    ok = stream.Flush() && ok;
    ok = stream.Close() && ok;
    // The count goes in before the check word because CalcCrc is given the whole image.
    PutSaveWord(fileBuffer + 4, objectCount);
    PutSaveWord(fileBuffer, CalcCrc(fileBuffer, PROFILE_FILE_SIZE));
    return ok;
}

void SaveGameManager::NoteAccount(const String& line)
{
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(line.c_str());
}

void SaveGameManager::NoteSave(int slot, uint32_t objectCount)
{
    // Returns early so that the description, which walks through the inventory, is not put
    // together when no account is kept.
    if (!RunAccount::Instance().IsEnabled())
        return;
    const ProfileInfo& profile = profiles[slot];
    NoteAccount(String::Create("save %s started: %u object records, stamp %d, level %d, %s", PROFILE_FILE_NAMES[slot],
                               objectCount, profile.virtualTimeStamp, profile.levelId,
                               DescribeProfilePlace(profile).c_str()));
}

// WriteProfileBuffer may have replaced the profile with the values of the failed save, so the old
// ones are read back from the file. LoadProfileInfo can set a read error on the way, so the status
// the caller has set is put back afterwards.
void SaveGameManager::AfterFailedWrite(int slot)
{
    // The flash stand-in (and the console's) keep the old file when a write
    // fails: the slot is what it was, not damaged.
    const Status kept = status;
    LoadProfileInfo(slot);
    status = kept;
}

// Writes the slot and waits for the outcome. The stamp is raised before the image is built,
// because it is part of it, and stays raised if the save fails. A failure sets a write error and
// reads the old profile back; a number that is no slot returns false and leaves the status alone.
bool SaveGameManager::SaveProfile(int slot, bool empty)
{
    if (!IsSlot(slot))
        return false;
    slot = SlotIndex(slot);
    EndPendingWrite();
    ++virtualTimeStamp;
    uint32_t count = 0;
    bool ok = WriteProfileBuffer(slot, empty, count);
    if (!ok)
    {
        Message("SaveProfile: Error while writing file!\n");
        ReportFailedSave(slot, "its save data do not fit the file");
    }
    File* file = nullptr;
    if (ok)
    {
        file = fileSystem != nullptr ? fileSystem->OpenFile(PROFILE_FILE_NAMES[slot], "wb") : nullptr;
        int result = file == nullptr && fileSystem != nullptr ? fileSystem->GetLastOpenResult() : 0;
        ok = file != nullptr &&
             fileSystem->WriteFile(file, fileBuffer, PROFILE_FILE_SIZE) == static_cast<int>(PROFILE_FILE_SIZE);
        if (file != nullptr)
        {
            // The first failure is the one reported: the result of the write is taken before Close
            // runs, and the result of Close only if the write was good.
            if (!ok)
                result = static_cast<NandFile*>(file)->GetLastResult();
            // The close makes the new file the file: its failure keeps the old one.
            const bool closed = file->Close();
            if (ok && !closed)
                result = static_cast<NandFile*>(file)->GetLastResult();
            ok = closed && ok;
            delete file;
        }
        if (!ok)
        {
            Message("SaveProfile: Error while writing file!\n");
            ReportFailedSave(slot, NandFile::DescribeResult(result));
        }
    }
    if (!ok)
    {
        status = STATUS_WRITE_ERROR;
        AfterFailedWrite(slot);
        return false;
    }
    // An empty slot needs no status here, as ValuesToProfileInfo has already reset it to unused.
    if (!empty)
    {
        profiles[slot].status = ProfileInfo::PROFILE_OK;
        NoteSave(slot, count);
        NoteAccount(String::Create("save %s written", PROFILE_FILE_NAMES[slot]));
    }
    return true;
}

// On true the write runs from fileBuffer, and the caller holds the file until it hands it to
// EndSaveProfileAsync; asyncFile points to the same object. On false *file is null and there is
// nothing to end.
bool SaveGameManager::BeginSaveProfileAsync(int slot, File** file)
{
    *file = nullptr;
    if (!IsSlot(slot))
        return false;
    slot = SlotIndex(slot);
    EndPendingWrite();
    delete endedAsyncFile;
    endedAsyncFile = nullptr;
    status = STATUS_SAVING;
    ++virtualTimeStamp;
    uint32_t count = 0;
    NandFile* nandFile = nullptr;
    const bool built = WriteProfileBuffer(slot, false, count);
    if (built && fileSystem != nullptr)
        nandFile = static_cast<NandFile*>(fileSystem->OpenFile(PROFILE_FILE_NAMES[slot], "wb"));
    const bool ok = built && nandFile != nullptr && nandFile->WriteAsync(fileBuffer, PROFILE_FILE_SIZE) == PROFILE_FILE_SIZE;
    if (!ok)
    {
        // The caller ends nothing on this path: the save ends here, failed,
        // so that nothing waits for a write that never runs.
        Message("BeginSaveProfileAsync: Error while writing file!\n");
        if (!built)
            ReportFailedSave(slot, "its save data do not fit the file");
        else
            ReportFailedSave(slot, NandFile::DescribeResult(nandFile != nullptr ? nandFile->GetLastResult()
                                                            : fileSystem != nullptr ? fileSystem->GetLastOpenResult()
                                                                                    : 0));
        if (nandFile != nullptr)
        {
            nandFile->Close();
            delete nandFile;
        }
        // FinishAsyncSave works on asyncSlot, which the normal path sets only after the write has
        // started.
        asyncSlot = slot;
        FinishAsyncSave(false);
        return false;
    }
    asyncFile = nandFile;
    asyncSlot = slot;
    *file = nandFile;
    NoteSave(slot, count);
    return true;
}

bool SaveGameManager::IsAsyncSaveDone(File** file)
{
    if (file == nullptr || *file == nullptr)
        return true;
    // EndPendingWrite has already closed this file, so the pointer alone gives the answer and the
    // file is not asked.
    if (*file == endedAsyncFile)
        return true;
    return static_cast<NandFile*>(*file)->IsAsyncWriteDone();
}

void SaveGameManager::FinishAsyncSave(bool succeeded)
{
    status = STATUS_OK;
    profileToUse = asyncSlot;
    NoteAccount(String::Create("save %s %s", PROFILE_FILE_NAMES[asyncSlot], succeeded ? "written" : "failed"));
    if (succeeded)
    {
        profiles[asyncSlot].status = ProfileInfo::PROFILE_OK;
        return;
    }
    // Has to be set before AfterFailedWrite, which keeps the status it finds on entry.
    status = STATUS_WRITE_ERROR;
    AfterFailedWrite(asyncSlot);
}

// Ends a save begun by BeginSaveProfileAsync. If EndPendingWrite has closed the file already, the
// stored result is returned and the file freed. If the file is not the running one, the call
// returns false and only clears a saving status. Otherwise it waits, closes, frees the file and
// records the outcome. The caller's flag can turn a good write into a failed one, but not the
// reverse.
bool SaveGameManager::EndSaveProfileAsync(bool succeeded, File** file)
{
    if (file != nullptr && *file != nullptr && *file == endedAsyncFile)
    {
        // Ended already, before another operation used the buffer.
        delete endedAsyncFile;
        endedAsyncFile = nullptr;
        *file = nullptr;
        return endedAsyncResult && succeeded;
    }
    NandFile* nandFile = file != nullptr ? static_cast<NandFile*>(*file) : nullptr;
    if (nandFile == nullptr || nandFile != asyncFile)
    {
        if (status == STATUS_SAVING)
            status = STATUS_OK;
        return false;
    }
    const bool ok = CloseAsyncFile(nandFile) && succeeded;
    delete nandFile;
    *file = nullptr;
    // Cleared before FinishAsyncSave, which on failure reaches EndPendingWrite through
    // LoadProfileInfo; that call would otherwise use the file just deleted.
    asyncFile = nullptr;
    FinishAsyncSave(ok);
    return ok;
}

// Waits for the write and then closes the file whether or not all bytes arrived. Both steps have
// to succeed, and if the write fell short, its result is reported rather than that of the close.
bool SaveGameManager::CloseAsyncFile(NandFile* nandFile)
{
    nandFile->WaitAsyncWrite();
    const int written = nandFile->GetAsyncWriteResult();
    NandFile::CheckResult(written);
    const bool whole = written == static_cast<int>(PROFILE_FILE_SIZE);
    const bool closed = nandFile->Close();
    if (!whole)
        ReportFailedSave(asyncSlot, NandFile::DescribeResult(written));
    else if (!closed)
        ReportFailedSave(asyncSlot, NandFile::DescribeResult(nandFile->GetLastResult()));
    return whole && closed;
}

// Finishes a running write so that fileBuffer can be used again, and does nothing if there is
// none. If a slot is read between the begin and the end of a save, the write ends here, and
// EndSaveProfileAsync later finds the file in endedAsyncFile and returns the stored result.
void SaveGameManager::EndPendingWrite()
{
    if (asyncFile == nullptr)
        return;
    NandFile* nandFile = static_cast<NandFile*>(asyncFile);
    // Cleared first because a failed save comes back to this method through LoadProfileInfo and
    // has to find nothing pending.
    asyncFile = nullptr;
    const bool ok = CloseAsyncFile(nandFile);
    // The caller still holds the file; its End frees it.
    endedAsyncFile = nandFile;
    endedAsyncResult = ok;
    FinishAsyncSave(ok);
}

// Reads the slot and starts its level. The objects are restored later by SerializeFromSaveData,
// from the image left in fileBuffer and for the slot kept in profileToUse, so the buffer must not
// be filled with anything else in between.
SaveGameManager::LoadResult SaveGameManager::LoadSavedGame(int slot)
{
    if (!IsSlot(slot))
        return LOAD_FAILED;
    slot = SlotIndex(slot);
    EndPendingWrite();
    if (!ReadProfileFile(slot))
        return LOAD_FAILED;
    ProfileInfo& profile = profiles[slot];
    const bool read = ReadSummary(profile);
    // A slot without a game has no level to go to.
    if (!profile.isInUse || profile.levelId < 0)
        return read ? LOAD_NO_GAME : LOAD_FAILED;
    profileToUse = slot;
    MainProgram::Instance().Switch("GameZavState", GameState::ParamEntry::CreateLevelStart(profile.levelId), false);
    isLoadingFromSaveData = true;
    NoteAccount(String::Create("load %s: level %d, stamp %d", PROFILE_FILE_NAMES[slot], profile.levelId,
                               profile.virtualTimeStamp));
    return read ? LOAD_STARTED : LOAD_FAILED;
}

// Applies the object records in fileBuffer to the running level. Records without a section, or
// whose cast or object is not found, are skipped and do not count as failures. Objects before a
// bad record have already changed when it is found, so SerializeFromSaveData calls this only after
// ReadSummary has succeeded.
bool SaveGameManager::RestoreObjects()
{
    Mem2Hint hint;
    ProfileStream stream(fileBuffer, objectBuffer);
    unsigned length = 0;
    // The summary record is read only to step over it.
    if (!stream.Open() || !stream.Next(length))
        return false;
    const uint32_t count = GetSaveWord(fileBuffer + 4);
    CastManager& casts = CastManager::Instance();
    for (uint32_t i = 0; i < count; ++i)
    {
        ObjectRecordHead head;
        if (!stream.Next(length) || !ParseObjectHead(stream.Text(), length, head))
            return false;
        if (!head.hasSection)
            continue;
        Cast* cast = casts.GetCast(head.castName);
        Object* object = cast != nullptr ? FindSavedObject(cast, head.objectName) : nullptr;
        if (object == nullptr)
            continue;
        MemFile text;
        if (!text.OpenMemory(objectBuffer + RECORD_HEADER_SIZE, static_cast<int>(length), nullptr))
            return false;
        // Skips the OBJECT START line, which WriteProfileBuffer prints itself before the
        // serializer begins.
        text.Seek(head.dataOffset, File::SEEK_FROM_START);
        SaveGameSerializer reader(&text, false);
        reader.Update(head.objectName.c_str(), object);
    }
    return true;
}

// Applies the loaded image: first the player's place, then the objects. A profileToUse of -1 means
// that there is nothing to restore. It is set to -1 at the end, so a second call returns false
// unless a save or load has chosen a slot again.
bool SaveGameManager::SerializeFromSaveData()
{
    if (profileToUse == -1)
        return false;
    const int slot = profileToUse;
    ProfileInfo& profile = profiles[slot];
    // Nothing is applied from a file that is not whole: the level stays as built.
    bool ok = ReadSummary(profile);
    if (ok)
    {
        ProfileInfoToValues(profile);
        ok = RestoreObjects();
    }
    NoteAccount(ok ? String::Create("restore %s: %u object records, stamp %d, %s", PROFILE_FILE_NAMES[slot],
                                    GetSaveWord(fileBuffer + 4), profile.virtualTimeStamp,
                                    DescribeProfilePlace(profile).c_str())
                   : String::Create("restore %s failed: the file is damaged; the level stays as built",
                                    PROFILE_FILE_NAMES[slot]));
    if (ok && profile.isInUse)
    {
        profile.status = ProfileInfo::PROFILE_OK;
    }
    else if (ok)
    {
        profile.Reset();
        profile.status = ProfileInfo::PROFILE_UNUSED;
    }
    else
    {
        profile.Reset();
        profile.status = ProfileInfo::PROFILE_CORRUPTED;
        status = STATUS_READ_ERROR;
    }
    profileToUse = -1;
    isLoadingFromSaveData = false;
    return ok;
}

// Makes the slot empty by saving over its file. Only a file marked as damaged is deleted first,
// and room for one new file is then checked. A failure on the way ends as a delete error, which
// replaces the write error SaveProfile may have set.
bool SaveGameManager::DeleteProfile(int slot)
{
    if (!IsSlot(slot))
        return false;
    slot = SlotIndex(slot);
    EndPendingWrite();
    bool ok = fileSystem != nullptr;
    if (ok && profiles[slot].status == ProfileInfo::PROFILE_CORRUPTED &&
        fileSystem->FileExists(PROFILE_FILE_NAMES[slot]))
    {
        if (!fileSystem->DeleteFile(PROFILE_FILE_NAMES[slot]))
        {
            Message("DeleteProfile: Error deleting file!\n");
            ok = false;
        }
        else if (!fileSystem->Prepare(1, PROFILE_FILE_SIZE, SETTINGS_FILE_SIZE, blocksNeeded))
        {
            Message("DeleteProfile: Error checking for available space!\n");
            ok = false;
        }
    }
    if (ok)
    {
        profiles[slot].Reset();
        profiles[slot].isInUse = false;
        ok = SaveProfile(slot, true);
    }
    if (!ok)
        status = STATUS_DELETE_ERROR;
    return ok;
}

// Reads through settingsBuffer, so a profile write that is still running is not disturbed and need
// not be ended. A missing file returns false without a warning.
bool SaveGameManager::LoadSettings()
{
    if (fileSystem == nullptr)
        return false;
    File* file = fileSystem->OpenFile(SETTINGS_FILE_NAME, "rb");
    String refusal;
    if (file == nullptr)
    {
        // A first start has no options file yet: nothing is wrong.
        if (NandFile::IsMissing(fileSystem->GetLastOpenResult()))
        {
            GameOptions::Instance().Reset();
            return false;
        }
        refusal = String::Create("it cannot be opened: %s", NandFile::DescribeResult(fileSystem->GetLastOpenResult()));
    }
    else
    {
        const unsigned length = file->Length();
        if (fileSystem->ReadFile(file, settingsBuffer, SETTINGS_FILE_SIZE) != static_cast<int>(SETTINGS_FILE_SIZE))
            refusal = String::Create("it is %u bytes, not %u", length, SETTINGS_FILE_SIZE);
        fileSystem->CloseFile(file);
    }
    if (refusal.IsEmpty())
        refusal = GameOptions::Refusal(settingsBuffer, SETTINGS_FILE_SIZE);
    // Refusal above supplies the text for the warning; LoadSettings makes the same check again
    // before it applies the options.
    if (!refusal.IsEmpty() || !GameOptions::Instance().LoadSettings(settingsBuffer, SETTINGS_FILE_SIZE))
    {
        Warning("%s: %s; the options keep their values until the player saves them\n", SETTINGS_FILE_NAME,
                refusal.c_str());
        GameOptions::Instance().Reset();
        return false;
    }
    return true;
}

bool SaveGameManager::SaveSettings()
{
    if (fileSystem == nullptr)
        return false;
    // The checksum runs to the end of the buffer, past the last option, so bytes left from an
    // earlier load would end up in the file and in its checksum.
    std::memset(settingsBuffer, 0, SETTINGS_FILE_SIZE);
    if (!GameOptions::Instance().SaveSettings(settingsBuffer, SETTINGS_FILE_SIZE))
        return false;
    File* file = fileSystem->OpenFile(SETTINGS_FILE_NAME, "wb");
    if (file == nullptr)
        return false;
    bool ok = fileSystem->WriteFile(file, settingsBuffer, SETTINGS_FILE_SIZE) == static_cast<int>(SETTINGS_FILE_SIZE);
    // Close is called first in the expression, so the file is closed after a failed write too.
    ok = file->Close() && ok;
    delete file;
    return ok;
}

void SaveGameManager::GetErrorTextIDs(int& title, int& body, int& blocks, int& button) const
{
    title = 22010;
    body = 22005;
    button = 22064;
    // Rounds up to groups of 8 blocks: 8 give 15 / 8 = 1, and 9 give 16 / 8 = 2.
    blocks = (blocksNeeded + 7) / 8;
    switch (status)
    {
    case STATUS_OK:
    case STATUS_SAVING:
        break;
    case STATUS_NOT_ENOUGH_SPACE:
        title = 22060;
        body = 22053;
        break;
    case STATUS_NOT_ENOUGH_INODES:
        title = 22060;
        body = 22054;
        break;
    case STATUS_FILESYSTEM_CORRUPTED:
        title = 22060;
        body = 22055;
        break;
    case STATUS_READ_ERROR:
        title = 22060;
        body = 22056;
        break;
    case STATUS_WRITE_ERROR:
        title = 22060;
        body = 22057;
        break;
    case STATUS_DELETE_ERROR:
        title = 22060;
        body = 22058;
        break;
    }
}
