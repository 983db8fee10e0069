// The cutscene commands come from script text and the cutscene player's
// subtitle area from the settings: any text read into a command (and, when
// asked, into the player's settings), run by an element's script and played
// through the cutscene player frame by frame, must neither fault nor leave a
// cutscene that never ends: one whose fades are short ends by itself or at
// the skip, and the game is unpaused at its end.
//
// Byte 0: the command (modulo 3: play cutscene, cinematic bars, fade to);
// 0x04 videos switched off; 0x08 the player's settings come first; bits 4-7
// the frame (times 16) at which the skip is pressed.
#include "Console/DVD/DVD.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/GameSettings.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/CommandCinematic.h"
#include "Game/Script/ScriptCommands/CommandFadeTo.h"
#include "Game/Script/ScriptCommands/CommandPlayCutscene.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "tools/Builders/VideoFileWriter.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

void QuietCutscene(ReportLevel, const char*, void*) {}

class FuzzOwner : public GameElement
{
public:
    FuzzOwner() { SetName("Owner"); }
    void Render() override {}
    void Update(float) override {}
};

void Put(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A disc with the video "intro" (30 frames) and its English subtitles, once per process.
bool Start()
{
    namespace fs = std::filesystem;
    const fs::path disc = fs::temp_directory_path() / ("zav_fuzz_cutscene_" + std::to_string(::getpid()));
    VideoDesc video;
    video.width = 64;
    video.height = 32;
    video.frameRate = 30;
    video.tracks = {{0, 1.0f}};
    video.frames.assign(30, VideoDesc::Frame());
    const std::vector<uint8_t> bytes = WriteVideoFile(video);
    Put(disc / "wii" / "Videos" / "intro_NTSC.bik", std::string(bytes.begin(), bytes.end()));
    Put(disc / "common" / "Videos" / "Subtitles" / "english" / "intro.txt", "#comment\r0;0.5;A\r\n0.6;B");
    DVDSetRoot(disc.string().c_str());
    FileSystem& files = FileSystem::Instance();
    files.Init();
    files.SetShortcut("<CP>", "common");
    files.SetShortcut("<PP>", "wii");
    CommonSettings& common = CommonSettings::Instance();
    common.region = CommonSettings::REGION_AMERICA;
    common.language = CommonSettings::LANGUAGE_ENGLISH;
    LoadingScreen::Instance().allowVideos = true;
    CutscenePlayer::Instance().Init();
    return true;
}

std::unique_ptr<ScriptCommand> MakeCutsceneCommand(uint8_t which)
{
    switch (which % 3)
    {
    case 0:
        return std::make_unique<CommandPlayCutscene>();
    case 1:
        return std::make_unique<CommandCinematic>();
    default:
        return std::make_unique<CommandFadeTo>();
    }
}

bool ShortFade(float seconds)
{
    return std::isfinite(seconds) && seconds < 5.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    SetReportSink(&QuietCutscene, nullptr);
    static const bool started = Start();
    (void)started;
    CutscenePlayer& cutscene = CutscenePlayer::Instance();
    CommonSettings::Instance().playVideos = (data[0] & 0x04) == 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    std::unique_ptr<ScriptCommand> command = MakeCutsceneCommand(data[0]);
    FuzzOwner owner;
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    {
        AsciiSerializer reader(&file, false);
        if (data[0] & 0x08)
            reader.Update("Cutscene Player", &cutscene);
        reader.Update("Command", command.get());
    }
    Script::PushActive(nullptr, &owner);
    (void)command->Execute();
    const int skipFrame = (data[0] >> 4) * 16;
    const bool shortFades = ShortFade(cutscene.fadeOutTime) && ShortFade(cutscene.fadeInTime);
    for (int frame = 0; frame < 600; ++frame)
    {
        if (frame == skipFrame && cutscene.state == CutscenePlayer::STATE_PLAY_VIDEO)
            cutscene.endCutscene = true;
        cutscene.Update(1.0f / 30.0f);
        if (cutscene.state < CutscenePlayer::STATE_IDLE || cutscene.state > CutscenePlayer::STATE_FADE_IN)
            std::abort();
        if (frame == 400 && cutscene.state == CutscenePlayer::STATE_PLAY_VIDEO)
            cutscene.endCutscene = true; // the video is not decoded here: it ends at the skip
    }
    if (shortFades &&
        (cutscene.IsCutsceneRequestedOrPlaying() || GameSettings::Instance().gamePausedBecauseOfCutscene))
        std::abort();
    (void)command->IsFinished();
    std::unique_ptr<ScriptCommand> copy(command->Copy());
    int field = 0;
    (void)command->Validate(nullptr, field);
    (void)command->GetItemString();
    Script::PopActive();
    (void)cutscene.Describe();
    cutscene.Reset();
    cutscene.parametersChanged = false;
    GameSettings::Instance().SetGamePausedBecauseofCutscene(false, false);
    MainProgram::Instance().nextGame.Clear();
    MainProgram::Instance().nextParams.clear();
    return 0;
}
