/*
 * Makes sample sound settings as text, and the event project whose events, groups and reverbs they
 * name. SettingsText appends sections and keys to one string through chained calls, and each
 * finished string becomes a named blob. EventElementKeys writes the block that both element
 * samples contain. The texts refer to the project by paths such as "ZAV_01/ambience/cave/wind",
 * made of the project's default name, its groups and an event, so a name changed on one side has
 * to change on the other.
 */
#include "tools/Builders/SoundSettingsSeeds.h"

#include <string>

namespace
{
// Builds the text settings form: sections "[type] "name"" with braces, keys
// "name" value, strings quoted.
class SettingsText
{
public:
    // Writes the header line and the opening brace. Nothing counts the open sections, so each Open
    // needs its own Close further on.
    SettingsText& Open(const std::string& type, const std::string& name)
    {
        text += "[" + type + "] \"" + name + "\"\n{\n";
        return *this;
    }
    SettingsText& Close()
    {
        text += "}\n";
        return *this;
    }
    // The value goes in as it is, for numbers and number lists; Text adds the quotes. Neither
    // escapes anything, so a quote inside a name or value would end the string early.
    SettingsText& Key(const std::string& key, const std::string& value)
    {
        text += "\"" + key + "\" " + value + "\n";
        return *this;
    }
    SettingsText& Text(const std::string& key, const std::string& value) { return Key(key, "\"" + value + "\""); }

    std::string text;
};

NamedBlob SoundBlob(const std::string& name, const std::string& text)
{
    // Copies the characters only, with no terminating zero.
    return NamedBlob(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// Appends a complete EventElement section into whatever section the caller has open, and leaves
// that one open for the caller's own keys and Close.
void EventElementKeys(SettingsText& t, const std::string& name, const char* eventName, int properties)
{
    t.Open("EventElement", name).Key("type", "1");
    t.Open("GameElement", name).Key("Enabled", "1").Key("Visible", "1").Close();
    t.Text("groupName", "").Text("eventName", eventName).Key("volume", "0.800000").Key("shouldPlay", "1");
    t.Key("minLoopCount", "2").Key("maxLoopCount", "4");
    t.Open("Override template", "Unknown").Key("overRideTemplate", "0").Close();
    t.Open("User Properties", "Unknown").Key("numUserProperties", std::to_string(properties));
    // Writes as many name and value pairs as numUserProperties states. Two properties give
    // prop0name "flow" and prop1name "sustain", the parameter names that the project's 3D event
    // has.
    for (int i = 0; i < properties; ++i)
        t.Text("prop" + std::to_string(i) + "name", i == 0 ? "flow" : "sustain")
            .Key("prop" + std::to_string(i) + "value", "0.500000");
    // Ends User Properties, then EventElement.
    t.Close().Close();
}
} // namespace

SoundProjectDesc MakeSoundSettingsProject()
{
    SoundProjectDesc d;
    // The parent is left at its default, so all six sit directly under master, with indices 1 to
    // 6.
    for (const char* category : {"music", "ambience", "sfx", "vo", "GUI", "level_sfx"})
        d.AddCategory(category);
    d.reverbs.push_back({"none"});
    d.reverbs.push_back({"big_cave"});
    const uint32_t music = d.AddGroup("music");
    const uint32_t streams = d.AddGroup("streams");
    const uint32_t ambience = d.AddGroup("ambience");
    const uint32_t cave = d.AddGroup("cave", ambience, 1000);
    const uint32_t outside = d.AddGroup("outside", ambience, 1000);
    uint32_t id = 1;
    // Ids count up from 1 in the order of the calls, so an event put in the middle shifts the ids
    // after it. Each event loops with duration 0, and only a 3D one gets parameters.
    auto add = [&](const char* name, uint32_t group, const char* category, bool is3D)
    {
        SoundProjectDesc::Event e;
        e.name = name;
        e.id = id++;
        e.group = group;
        e.category = d.CategoryIndex(category);
        e.is3D = is3D;
        e.loop = true;
        e.duration = 0.0f;
        if (is3D)
            e.parameters = {{"sustain", 0.0f, 1.0f}, {"flow", 0.0f, 10.0f}};
        d.AddEvent(e);
    };
    add("MUS_FRONTEND01", music, "music", false);
    add("Combat_Music_NEW", music, "music", false);
    add("Combat_Music_NEW_2", music, "music", false);
    add("Combat_Music_NEW_3", music, "music", false);
    add("negative_place_ambience", streams, "ambience", false);
    // The two "wind" events differ in group and id only, so it takes the full path to tell them
    // apart.
    add("wind", cave, "ambience", false);
    add("wind", outside, "ambience", false);
    add("waterfall", outside, "level_sfx", true);
    return d;
}

std::vector<NamedBlob> MakeSoundSettingsSeeds()
{
    std::vector<NamedBlob> out;

    SettingsText level;
    level.Open("LevelSoundSettings", "LevelSoundSettings").Text("levelSoundProject", "");
    // The count must match the SoundGroupName keys, which are numbered from 0.
    level.Key("numLevelSoundGroups", "2").Text("SoundGroupName0", "ZAV_01/ambience/cave");
    level.Text("SoundGroupName1", "ZAV_01/ambience/outside");
    level.Text("ambience Name", "ZAV_01/ambience/cave/wind").Key("ambience Volume", "0.700000");
    level.Text("music Name", "ZAV_01/music/Combat_Music_NEW").Key("music Volume", "0.900000");
    level.Text("reverb Name", "big_cave").Key("reverb Amount", "0.500000");
    level.Open("Footstep volumes", "LevelSoundSettings").Key("wood_walk", "0.500000").Key("wood_run", "0.750000");
    // Ends the footstep section, then the level settings around it.
    level.Close().Close();
    out.push_back(SoundBlob("level_sound_settings.txt", level.text));

    SettingsText presets;
    // The count must match the number of presets the loop writes.
    presets.Open("CharacterSoundPresets", "Sound Presets").Key("Presets Count", "2");
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "Preset" + std::to_string(i);
        presets.Open("SoundSettingPreset", name).Text("Preset Name", i == 0 ? "Monk" : "Yak");
        presets.Open("SoundSetting", name).Open("SoundEvents", name).Key("numSounds", "2");
        presets.Key("s0cat", "1").Text("s0eventName", "ZAV_01/ambience/cave/wind");
        // This Close ends SoundEvents, so that SoundGroup opens beside it within SoundSetting.
        presets.Key("s1cat", "2").Text("s1eventName", "none").Close();
        presets.Open("SoundGroup", name).Key("Use PreloadRadius", "1").Key("LoadRadius", "15.000000");
        presets.Key("UnloadRadius", "20.000000").Key("GroupCount", "1");
        // The three Closes end SoundGroup, SoundSetting and SoundSettingPreset; the outermost
        // section stays open for the next preset.
        presets.Text("PreloadGroup0", "ZAV_01/ambience/cave").Close().Close().Close();
    }
    presets.Close();
    out.push_back(SoundBlob("sound_presets.txt", presets.text));

    SettingsText object;
    // "Monk" is the name of the first preset in the presets text above.
    object.Open("SoundPresetObject", "Voice").Text("Use Presets", "Monk").Close();
    out.push_back(SoundBlob("sound_preset_object.txt", object.text));

    SettingsText flat;
    // The helper opens an EventElement of its own, so this text has one EventElement within
    // another of the same name.
    flat.Open("EventElement", "Shrine");
    EventElementKeys(flat, "Shrine", "ZAV_01/ambience/outside/wind", 1);
    flat.Close();
    out.push_back(SoundBlob("sound_element_2d.txt", flat.text));

    SettingsText box;
    box.Open("SoundElement3D", "Waterfall");
    // Asks for two properties, so this text covers both "flow" and "sustain", where the flat
    // element has only "flow".
    EventElementKeys(box, "Waterfall", "ZAV_01/ambience/outside/waterfall", 2);
    box.Key("Position", "1.000000 2.000000 3.000000").Key("Rotation", "0.000000 0.000000 0.000000 1.000000");
    box.Key("Shape", "2").Key("rolloff:", "0").Key("minDistance", "5.000000").Key("maxDistance", "10.000000");
    box.Key("manual panning", "1").Key("Width", "6.000000").Key("Depth", "3.000000").Key("Height", "4.000000");
    box.Key("fullPercentageWidth", "0.500000").Key("fullPercentageDepth", "0.250000").Close();
    out.push_back(SoundBlob("sound_element_3d.txt", box.text));
    return out;
}
