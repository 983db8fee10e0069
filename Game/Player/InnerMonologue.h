#pragma once
// The player's spoken thoughts: numbered entries of lines, each a localized
// subtitle with a voice stream of the same number, loaded once from the
// language's lines file. Scripts queue entries; scripts and triggers can show
// a single line at once. Other voices are ducked while it speaks.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

#include <vector>

class SoundHandle;
class XmlNode;

class InnerMonologue : public Singleton<InnerMonologue>, public Object
{
public:
    static constexpr int QUEUE_SIZE = 16;
    // The subtitle leaves this long before the next line.
    static constexpr float LINE_GAP = 0.25f;
    // Silence after an entry's last line.
    static constexpr float ENTRY_END_PAUSE = 0.5f;
    static constexpr float DUCK_FADE_TIME = 0.5f;
    // A stream not playing after this long is given up.
    static constexpr float START_TIMEOUT = 10.0f;
    static constexpr float WII_REMOTE_SPEAKER_HOLD = 0.5f;

    struct Line
    {
        int textId = -1;
        float lifeTime = -1.0f;
    };
    struct Entry
    {
        int entryId = -1;
        bool onWiiRemote = false;
        std::vector<Line> lines;
    };

    const char* GetClassName() const override { return "InnerMonologue"; }
    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;

    void Init();
    void Exit();
    void OnLevelInit() {}
    void OnLevelExit() { StopAll(); }
    void StopAll();
    // The language's lines file; false for a missing file or a wrong root.
    bool LoadXml();
    // The entries of a parsed tree; the name is the file's, for reports.
    bool LoadEntries(const XmlNode* root, const char* fileName);
    void PlayEntry(int entryId, bool unused, float volumeDucking);
    bool HasEntry(int entryId) const;
    bool IsEntryPlaying(int entryId) const;
    bool IsInnermonologuePlaying() const { return displaySingleLine || currentEntry != nullptr; }
    bool IsAudioPlaying() const;
    void DisplaySingleLine(int textId, float lifeTime, bool onWiiRemote, float volumeDucking);
    void DisplaySingleLine(const String& text, float lifeTime, bool unused, float unusedDucking);
    void Pause(bool pause);
    void Update(float dt);
    void Render2d() {}
    static String GetAudioPath(int textId);
    static String GetLinesPath();

    FRect subtitleArea = FRect(0.0f, 400.0f, 700.0f, 100.0f);
    String subtitleFontName;
    SoundHandle* currentHandle = nullptr;
    bool isAudioPlaying = false;
    const Entry* currentEntry = nullptr;
    int currentLine = -1;
    // A ring of entries waiting: `queueCount` from `queueRead` on.
    const Entry* nextEntries[QUEUE_SIZE] = {};
    int queueCount = 0;
    int queueRead = 0;
    float lineTimer = 0.0f;
    String lineText;
    int lineId = -1;
    bool linePlayingOnWiiRemote = false;
    std::vector<Entry> entries;
    bool displaySingleLine = false;
    bool audioDucked = false;
    float volumeDucked = 1.0f;
    float isTryingToStartTimer = 0.0f;
    bool isPaused = false;

private:
    void StartNextLine();
    // Releases the stream; reports an interruption of one still playing when asked.
    void ReleaseStream(bool reportInterruption);
    void ClearQueue();
    const Entry* PopQueue();
    void Report(const char* text);
};
