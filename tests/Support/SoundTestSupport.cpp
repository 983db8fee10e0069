/*
 * Builds a small sound project, writes it to a test disc as an event file, and runs a test between
 * two full resets of the sound engine. The engine and SoundKitHost are shared by the whole
 * process, so ScopedSoundEngine puts both back on entry and again on exit.
 */
#include "tests/Support/SoundTestSupport.h"

#include "Console/Kits/Sound/SoundKitHost.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/Fader.h"
#include "tests/Support/TempFolder.h"

SoundProjectDesc TestSoundProject()
{
    SoundProjectDesc d;
    for (const char* category : {"music", "ambience", "sfx", "vo", "GUI", "level_sfx"})
        d.AddCategory(category);
    d.reverbs.push_back({"none"});
    SoundProjectDesc::Reverb cave;
    cave.name = "big_cave";
    cave.room = -1000;
    cave.reflections = -500;
    cave.reverb = 200;
    cave.decayTime = 4.5f;
    cave.decayHFRatio = 0.6f;
    cave.reflectionsDelay = 0.02f;
    cave.reverbDelay = 0.04f;
    cave.diffusion = 60.0f;
    cave.density = 80.0f;
    d.reverbs.push_back(cave);
    // AddGroup returns the number that a child group passes as its parent, so Sfx has to be added
    // before GUI. Sfx and music pass 0xFFFFFFFF because they have no parent.
    const uint32_t sfx = d.AddGroup("Sfx", 0xFFFFFFFFu, 0);
    const uint32_t gui = d.AddGroup("GUI", sfx, 16384);
    const uint32_t music = d.AddGroup("music", 0xFFFFFFFFu, 0);
    SoundProjectDesc::Event theme;
    theme.name = "MUS_FRONTEND01";
    theme.id = 1;
    theme.group = music;
    // Looked up by name, which needs the categories added above.
    theme.category = d.CategoryIndex("music");
    theme.is3D = false;
    theme.loop = true;
    theme.duration = 0.0f;
    theme.instanceLimit = 1;
    d.AddEvent(theme);
    SoundProjectDesc::Event click;
    click.name = "GUI_CLICK01";
    click.id = 2;
    click.group = gui;
    click.category = d.CategoryIndex("GUI");
    click.is3D = false;
    click.duration = 0.2f;
    d.AddEvent(click);
    // The menus' sounds.
    const uint32_t unused = d.AddGroup("_not_used", sfx, 0);
    const struct
    {
        const char* name;
        uint32_t id;
        uint32_t group;
    } menuSounds[] = {{"SFX_GUI_CURSOR01", 3, gui}, {"SFX_GUI_ACCEPT01", 4, gui}, {"SFX_GUI_Back_01", 5, unused}};
    for (const auto& sound : menuSounds)
    {
        // Copying click keeps its category, 2D flag and 0.2 s length; only name, id and group
        // differ.
        SoundProjectDesc::Event e = click;
        e.name = sound.name;
        e.id = sound.id;
        e.group = sound.group;
        d.AddEvent(e);
    }
    return d;
}

void WriteTestSoundProject(const TempFolder& disc, const SoundProjectDesc& desc)
{
    const std::vector<uint8_t> bytes = WriteSoundProject(desc);
    disc.Write("wii/Sfx/projects/ZAV_01.fev", std::string(bytes.begin(), bytes.end()));
}

ScopedSoundEngine::ScopedSoundEngine(bool start)
{
    SoundEngine& engine = SoundEngine::Instance();
    // An earlier test may have left the engine running, so it is stopped before its state is
    // reset.
    engine.Exit(true);
    engine.ResetState();
    SoundKitHost::Reset();
    engine.AllocMemoryBlockForFmod();
    if (start)
        engine.Init(false, 0);
}

ScopedSoundEngine::~ScopedSoundEngine()
{
    SoundEngine& engine = SoundEngine::Instance();
    engine.Exit(true);
    engine.ResetState();
    engine.FreeMemoryBlockForFmod();
    SoundKitHost::Reset();
}

float FadeSeconds(const Fader& fader)
{
    if (!fader.IsFading())
        return 0.0f;
    // Distance left over change per second: from 0.25 to 1 at 0.5 a second gives 1.5. The early
    // return keeps a standing fader out of this division.
    return (fader.GetRequestedValue() - fader.GetValue()) / fader.GetDeltaFade();
}
