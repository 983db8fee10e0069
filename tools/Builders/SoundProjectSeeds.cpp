/*
 * Builds three event projects in memory and serializes each into a named blob: one with only the
 * default contents, one with nested categories and groups, reverbs, events and parameters, and a
 * copy of that one with a broken group parent.
 */
#include "tools/Builders/SoundProjectSeeds.h"

#include "tools/Builders/SoundProjectWriter.h"

std::vector<NamedBlob> MakeSoundProjectSeeds()
{
    std::vector<NamedBlob> seeds;
    auto add = [&](const char* name, const SoundProjectDesc& desc)
    {
        const std::vector<uint8_t> bytes = WriteSoundProject(desc);
        seeds.emplace_back(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };

    SoundProjectDesc empty;
    add("empty.fev", empty);

    SoundProjectDesc full;
    full.AddCategory("music");
    full.AddCategory("sfx");
    // The parent is looked up by name at once, so "sfx" has to be added before it.
    full.AddCategory("GUI", "sfx");
    full.reverbs.push_back({"none"});
    SoundProjectDesc::Reverb cave;
    cave.name = "big_cave";
    cave.room = -1000;
    cave.decayTime = 3.5f;
    full.reverbs.push_back(cave);
    const uint32_t sfx = full.AddGroup("Sfx", 0xFFFFFFFFu, 2048);
    const uint32_t gui = full.AddGroup("GUI", sfx, 512);
    const uint32_t music = full.AddGroup("music", 0xFFFFFFFFu, 0);
    SoundProjectDesc::Event click;
    click.name = "click";
    click.id = 7;
    click.group = gui;
    // Gives 3: master is 0, then music, sfx and GUI follow in the order added.
    click.category = full.CategoryIndex("GUI");
    click.is3D = false;
    click.duration = 0.2f;
    full.AddEvent(click);
    SoundProjectDesc::Event theme;
    theme.name = "MUS_FRONTEND01";
    theme.id = 1;
    theme.group = music;
    theme.category = full.CategoryIndex("music");
    theme.loop = true;
    theme.duration = 0.0f;
    theme.wiiRemote = 1;
    theme.parameters = {{"intensity", 0.0f, 1.0f}, {"distance", 0.0f, 50.0f}};
    full.AddEvent(theme);
    add("full.fev", full);

    SoundProjectDesc badParent = full;
    // The project has groups 0 to 2, so parent 5 points past the end; the writer stores it
    // unchecked.
    badParent.groups[0].parent = 5;
    add("bad_parent.fev", badParent);
    return seeds;
}
