/*
 * Plays spoken lines with their subtitles and sets the ducking volume meanwhile. Init loads the
 * entries; PlayEntry queues pointers into that list, and Update takes one off the queue, walks its
 * lines with StartNextLine and lets go of it after a closing pause. Single lines bypass the queue,
 * and no entry starts or advances while one shows. Both ways share one stream, one text and one
 * lineTimer, which waits until the stream plays or is given up. Since the queue and currentEntry
 * point into entries, that list must not change while either is in use.
 */
#include "Game/Player/InnerMonologue.h"

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundHandle.h"
#include "Library/Text/TextManager.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"

#include <memory>

namespace {
// Seconds; no spoken line comes near it.
constexpr float MAX_LINE_LIFETIME = 3600.0f;
} // namespace

String InnerMonologue::GetLinesPath()
{
    const CommonSettings& common = CommonSettings::Instance();
    return String::Create("<CP>/InnerMonologue/voice_%s.xml", common.GetLanguageStringDSV(common.language));
}

// Only the voice falls back to English for Italian; GetLinesPath and the subtitles do not go
// through this switch.
String InnerMonologue::GetAudioPath(int textId)
{
    CommonSettings::Language language = CommonSettings::Instance().language;
    // Italian is spoken in English.
    if (language == CommonSettings::LANGUAGE_ITALIAN)
        language = CommonSettings::LANGUAGE_ENGLISH;
    return String::Create("<PP>/Sfx/vo/%s/%d.dsp", CommonSettings::GetLanguageShortString(language), textId);
}

void InnerMonologue::Report(const char* text)
{
    SoundEngine::Instance().AddErrorMessage(text);
    // Passed through a format of its own, so a percent sign in the text is not read as a format.
    Error("%s", text);
}

void InnerMonologue::Init()
{
    LoadXml();
    displaySingleLine = false;
    audioDucked = false;
}

void InnerMonologue::Exit()
{
    ReleaseStream(false);
    entries.clear();
    ClearQueue();
    lineText = String();
    currentEntry = nullptr;
}

// Also runs on level exit and after a save is read. Unlike the fade in Update, the voice volume
// returns to full at once.
void InnerMonologue::StopAll()
{
    ReleaseStream(false);
    lineText = String();
    currentEntry = nullptr;
    displaySingleLine = false;
    audioDucked = false;
    ClearQueue();
    SoundEngine::Instance().SetVoMasterVolumeFactor(1.0f, 0.0f);
}

bool InnerMonologue::LoadXml()
{
    const String path = GetLinesPath();
    PushHint(HEAPHINT_MEM1_TEMP);
    XmlParser parser;
    std::unique_ptr<XmlNode> root(parser.ParseFile(path.c_str()));
    // The hint is meant for the parsed tree alone: the tree is freed when this method returns,
    // while the entries built from it stay until Exit.
    PopHint();
    return LoadEntries(root.get(), path.c_str());
}

bool InnerMonologue::LoadEntries(const XmlNode* root, const char* fileName)
{
    if (!root || !root->HasName("InnerMonologueEntries"))
    {
        Error("%s: no inner monologue entries (the root must be \"InnerMonologueEntries\")\n",
              fileName ? fileName : "");
        return false;
    }
    for (const XmlNode* entryNode : root->GetChildren())
    {
        // An entry's number must be given: one without is left out.
        if (!entryNode->HasAttribute("id"))
        {
            Error("%s: missing attributes for line (an entry without \"id\")\n", fileName ? fileName : "");
            continue;
        }
        Entry entry;
        entry.entryId = entryNode->GetAttributeValueInt("id", -1);
        entry.onWiiRemote = entryNode->GetAttributeValueBool("onWiiRemote", false);
        for (const XmlNode* lineNode : entryNode->GetChildren())
        {
            Line line;
            line.textId = lineNode->GetAttributeValueInt("textId", -1);
            line.lifeTime = lineNode->GetAttributeValueFloat("lifeTime", -1.0f);
            // -1 doubles as the mark for a missing attribute, so a line that spells out -1 is left
            // out too.
            if (line.textId == -1 || line.lifeTime == -1.0f)
            {
                Error("%s: missing attributes for line\n", fileName ? fileName : "");
                continue;
            }
            // A damaged time would hold the line, and every entry queued after
            // it, on screen for good.
            if (!(line.lifeTime <= MAX_LINE_LIFETIME))
            {
                Error("%s: entry %d, line %d: lifeTime %g s is not a time a line can last; the line is left out\n",
                      fileName ? fileName : "", entry.entryId, line.textId, static_cast<double>(line.lifeTime));
                continue;
            }
            entry.lines.push_back(line);
        }
        // An entry whose lines were all left out is still kept. When played it gives just the
        // closing pause, and HasEntry finds it.
        entries.push_back(std::move(entry));
    }
    return true;
}

void InnerMonologue::ClearQueue()
{
    queueCount = 0;
    queueRead = 0;
}

const InnerMonologue::Entry* InnerMonologue::PopQueue()
{
    if (queueCount == 0)
        return nullptr;
    const Entry* entry = nextEntries[queueRead];
    queueRead = (queueRead + 1) % QUEUE_SIZE;
    --queueCount;
    return entry;
}

// With duplicate ids the last entry loaded wins, as the search does not stop at the first match.
// An unknown id queues nothing, yet the ducking volume is still taken over. That volume is one
// value for the whole queue: an entry uses whatever the latest call set by the time it starts.
void InnerMonologue::PlayEntry(int entryId, bool, float volumeDucking)
{
    const Entry* found = nullptr;
    for (const Entry& entry : entries)
        if (entry.entryId == entryId)
            found = &entry;
    if (found)
    {
        // A full ring gives up its oldest waiting entry to make room for the new one.
        if (queueCount == QUEUE_SIZE)
            PopQueue();
        // The first free slot lies queueCount places after the read position, wrapping at the end:
        // with queueRead 14 and three entries waiting, (14 + 3) % 16 gives slot 1.
        nextEntries[(queueRead + queueCount) % QUEUE_SIZE] = found;
        ++queueCount;
    }
    volumeDucked = volumeDucking;
}

bool InnerMonologue::HasEntry(int entryId) const
{
    for (const Entry& entry : entries)
        if (entry.entryId == entryId)
            return true;
    return false;
}

// Waiting entries count as playing too, so a caller sees true from the moment PlayEntry has queued
// the entry.
bool InnerMonologue::IsEntryPlaying(int entryId) const
{
    if (currentEntry && currentEntry->entryId == entryId)
        return true;
    for (int i = 0; i < queueCount; ++i)
        if (nextEntries[(queueRead + i) % QUEUE_SIZE]->entryId == entryId)
            return true;
    return false;
}

// Having no stream counts as playing. With one, the answer is what Update last recorded: false
// until the stream has been seen to start.
bool InnerMonologue::IsAudioPlaying() const
{
    return currentHandle ? isAudioPlaying : true;
}

// Does nothing without a stream, so it can be called at any point. The interruption check has to
// come before the release, while the handle can still be asked.
void InnerMonologue::ReleaseStream(bool reportInterruption)
{
    if (!currentHandle)
        return;
    isAudioPlaying = false;
    isTryingToStartTimer = 0.0f;
    if (reportInterruption && currentHandle->IsPlaying())
        Report(String::Create("IM entry %d interrupted", lineId).c_str());
    SoundEngine::Instance().ReleaseSoundHandle(currentHandle);
    currentHandle = nullptr;
    linePlayingOnWiiRemote = false;
}

void InnerMonologue::StartNextLine()
{
    linePlayingOnWiiRemote = false;
    ++currentLine;
    const int count = static_cast<int>(currentEntry->lines.size());
    if (currentLine == count)
    {
        // The stream of the last line is not released here, so a voice longer than its lifeTime
        // can run on into the pause.
        lineTimer = ENTRY_END_PAUSE;
        lineText = String();
        return;
    }
    if (currentLine > count)
    {
        currentEntry = nullptr;
        return;
    }
    const Line& line = currentEntry->lines[static_cast<size_t>(currentLine)];
    // The gap is added on top, and Update blanks the text once less than the gap is left: a
    // lifeTime of 2 s sets 2.25 s, with the subtitle up for the first 2 s.
    lineTimer = line.lifeTime + LINE_GAP;
    lineText = String::Create("<center>%s</center>", TextManager::Instance().GetText(line.textId, 0));
    lineId = line.textId;
    ReleaseStream(true);
    linePlayingOnWiiRemote = currentEntry->onWiiRemote;
    SoundEngine& engine = SoundEngine::Instance();
    const String voice = GetAudioPath(line.textId);
    currentHandle = engine.CreateStream(voice.c_str(), false, currentEntry->onWiiRemote);
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(String::Create("monologue entry %d line %d of %d: text %d \"%s\", subtitles %s, voice %s%s",
                                                   currentEntry->entryId, currentLine + 1, count, line.textId,
                                                   TextManager::Instance().GetText(line.textId, 0),
                                                   GameSettings::Instance().AreSubtitlesEnabled() ? "on" : "off",
                                                   voice.c_str(), currentHandle ? "" : " (not found)")
                                        .c_str());
    if (currentHandle)
    {
        // A new stream is watched afresh, also after one that was given up.
        isAudioPlaying = false;
        isTryingToStartTimer = 0.0f;
        currentHandle->SetVolume(GameSettings::Instance().volumeSfx);
        currentHandle->Play();
    }
}

// Takes over at once. A running entry is dropped together with the queue; when nothing runs yet,
// waiting entries stay and start after this line. Without a stream the subtitle still shows for
// lifeTime, but the ducking is left as it was.
void InnerMonologue::DisplaySingleLine(int textId, float lifeTime, bool onWiiRemote, float volumeDucking)
{
    if (currentEntry)
    {
        currentEntry = nullptr;
        ClearQueue();
    }
    lineText = String::Create("<center>%s</center>", TextManager::Instance().GetText(textId, 0));
    lineTimer = lifeTime;
    displaySingleLine = true;
    ReleaseStream(true);
    // Set after the release, so that an interruption is reported under the number of the line that
    // was cut off.
    lineId = textId;
    linePlayingOnWiiRemote = false;
    SoundEngine& engine = SoundEngine::Instance();
    currentHandle = engine.CreateStream(GetAudioPath(textId).c_str(), false, onWiiRemote);
    if (!currentHandle)
        return;
    isAudioPlaying = false;
    isTryingToStartTimer = 0.0f;
    currentHandle->SetVolume(GameSettings::Instance().volumeSfx);
    currentHandle->Play();
    audioDucked = true;
    engine.SetVoMasterVolumeFactor(volumeDucking, DUCK_FADE_TIME);
    volumeDucked = volumeDucking;
    linePlayingOnWiiRemote = onWiiRemote;
}

// Shows text without a voice of its own and leaves stream, entry and queue in place. An entry
// under way waits in Update and then goes on with its next line, because its lineTimer has been
// overwritten and used up here.
void InnerMonologue::DisplaySingleLine(const String& text, float lifeTime, bool, float)
{
    lineTimer = lifeTime;
    lineText = String::Create("<center>%s</center>", text.c_str());
    displaySingleLine = true;
}

// Acts on the stream; the line timers stand still through the game time check in Update.
void InnerMonologue::Pause(bool pause)
{
    isPaused = pause;
    if (!currentHandle)
        return;
    if (pause)
        currentHandle->Pause();
    else
        currentHandle->Play();
}

void InnerMonologue::Update(float dt)
{
    const GameSettings& settings = GameSettings::Instance();
    if (settings.IsGameTimePaused())
        return;
    SoundEngine& engine = SoundEngine::Instance();
    // Watches a new stream until it first plays. Line time does not run meanwhile, so a 2 s line
    // whose stream never starts lasts about 12 s: 10 s until the stream is given up, then its own
    // 2 s.
    if (currentHandle && !isAudioPlaying)
    {
        if (currentHandle->IsPlaying())
            isAudioPlaying = true;
        else
        {
            isTryingToStartTimer += dt;
            if (isTryingToStartTimer > START_TIMEOUT)
            {
                if (displaySingleLine)
                    Report(String::Create("vo couldnt be started %d", lineId).c_str());
                ReleaseStream(false);
                isAudioPlaying = true;
            }
        }
    }
    if (currentHandle)
        currentHandle->Update(dt);
    if (settings.AreSubtitlesEnabled() && !lineText.IsEmpty())
        Hud::Instance().DisplayContextActionText(lineText.c_str(), 0.0f, false);
    // The flag makes the volume return once, not on every update. If another entry is waiting, the
    // start below ducks again in the same call.
    if (audioDucked && !currentEntry && !displaySingleLine)
    {
        audioDucked = false;
        engine.SetVoMasterVolumeFactor(1.0f, DUCK_FADE_TIME);
    }
    if (displaySingleLine)
    {
        if (!currentHandle || IsAudioPlaying())
            lineTimer -= dt;
        // For a single line lifeTime is a minimum: a 2 s line with a 3 s voice stays until the
        // voice ends. Lines of an entry are cut off by their timer instead.
        if (lineTimer <= 0.0f && (!currentHandle || !currentHandle->IsPlaying()))
        {
            lineText = String();
            displaySingleLine = false;
            ReleaseStream(false);
            linePlayingOnWiiRemote = false;
        }
        if (currentHandle && linePlayingOnWiiRemote)
            engine.OpenWiiRemoteSpeaker(WII_REMOTE_SPEAKER_HOLD);
        return;
    }
    // Returning right after the start leaves the new line its full time; counting begins with the
    // next update.
    if (!currentEntry && queueCount > 0)
    {
        currentEntry = PopQueue();
        currentLine = -1;
        StartNextLine();
        audioDucked = true;
        engine.SetVoMasterVolumeFactor(volumeDucked, DUCK_FADE_TIME);
        return;
    }
    if (!currentEntry)
        return;
    if (!currentHandle || IsAudioPlaying())
        lineTimer -= dt;
    if (lineTimer <= 0.0f)
        StartNextLine();
    // Comes after StartNextLine, so a new line has its fresh timer by now and keeps its text.
    if (lineTimer < LINE_GAP)
        lineText = String();
    if (currentHandle && linePlayingOnWiiRemote)
        engine.OpenWiiRemoteSpeaker(WII_REMOTE_SPEAKER_HOLD);
}

void InnerMonologue::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("InnerMonologue", name);
    serializer->Update("SubtitleArea", &subtitleArea);
    serializer->Update("SubtitleFontName", subtitleFontName);
    serializer->SectionEnd();
}

// Stores no state of its own; the empty section just keeps its place in the save. Reading silences
// whatever was playing before the load.
void InnerMonologue::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("InnerMonologue", name);
    serializer->SectionEnd();
    if (serializer->IsReading())
        StopAll();
}
