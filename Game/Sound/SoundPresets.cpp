/*
 * Stores sound presets and hands their values to the objects that use them. Settings serialize
 * themselves, named presets add a name around that, and both the manager and the preset objects
 * take one path for disk and another for the editor. Preset objects register with the manager when
 * constructed and leave it when destroyed. Choosing a manager preset by name copies its values
 * into the object's own preset and then calls ApplySoundPreset, so the manager's presets have to
 * be loaded before an object that refers to them is read.
 */
#include "Game/Sound/SoundPresets.h"

#include "Library/CommonSettings.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundSettingsCount.h"

#include <algorithm>

namespace
{
bool IsPresetName(const String& name)
{
    return !name.IsEmpty() && name != "none";
}

// Reads or writes one event path of an entry and keeps its id in step.
void SerializeEventName(Serializer* serializer, const char* key, SoundSetting::CategoryNamePair& entry)
{
    // Only the path is written; the id is looked up again on reading.
    if (!serializer->IsReading())
    {
        serializer->Update(key, entry.eventName);
        return;
    }
    // Reading goes through a copy so that an empty result leaves the entry's previous path and id
    // untouched. An entry newly added by the resize then keeps its defaults, "none" and -1.
    String path = entry.eventName;
    serializer->Update(key, path);
    if (path.IsEmpty())
        return;
    SoundEngine& engine = SoundEngine::Instance();
    if (CommonSettings::Instance().logSoundEvents)
    {
        engine.WriteSoundLogFile(String::Create(">>>>> Creating SoundSetting: %s", path.c_str()).c_str());
        engine.LogAudioEventToPlay(path.c_str());
    }
    // "none" gets -1 directly, without asking the engine for an event of that name.
    entry.eventId = path == "none" ? -1 : engine.GetEventUniqueIdFromEventName(path.c_str());
    entry.eventName = path;
}
} // namespace

// ---- SoundSetting ---------------------------------------------------------------

int SoundSetting::GetEventCategory(unsigned i) const
{
    // The index is unsigned, so a negative int passed in turns into a huge value and also falls
    // into the default case.
    return i < events.size() ? events[i].category : 0;
}

int SoundSetting::GetEventID(unsigned i) const
{
    return i < events.size() ? events[i].eventId : -1;
}

String& SoundSetting::GetGroupName(unsigned i)
{
    if (i < groups.size())
        return groups[i];
    // This one string is shared by out-of-range calls on every SoundSetting, so a caller should
    // not hold on to the reference: the next such call clears it.
    static String none;
    none.Clear(); // a caller may have written to it
    return none;
}

void SoundSetting::CopySettings(SoundSetting& other, bool toOther)
{
    // The flag only picks source and destination, so one list of assignments serves both
    // directions. Counts are copied together with their lists to keep the two in step.
    SoundSetting& to = toOther ? other : *this;
    const SoundSetting& from = toOther ? *this : other;
    if (&to == &from)
        return;
    to.numEvents = from.numEvents;
    to.events = from.events;
    to.usePreloadRadius = from.usePreloadRadius;
    to.loadRadius = from.loadRadius;
    to.unloadRadius = from.unloadRadius;
    to.numGroups = from.numGroups;
    to.groups = from.groups;
}

// Reads or writes the events, then the preload groups. Each list is preceded by its count, which
// on reading sizes the list before its entries are visited; entry keys are numbered from 0, as in
// "s0cat" and "s0eventName".
void SoundSetting::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("SoundSetting", name);
    serializer->Section("SoundEvents", name);
    serializer->Update("numSounds", &numEvents);
    if (reading)
    {
        numEvents = SoundSettingsCount::Checked(numEvents, "numSounds");
        events.resize(static_cast<size_t>(numEvents));
    }
    // The list size is a second limit because numEvents is a public field and may differ from it
    // when writing.
    for (int i = 0; i < numEvents && i < static_cast<int>(events.size()); ++i)
    {
        CategoryNamePair& entry = events[static_cast<size_t>(i)];
        serializer->Update(String::Create("s%dcat", i).c_str(), &entry.category);
        SerializeEventName(serializer, String::Create("s%deventName", i).c_str(), entry);
    }
    serializer->SectionEnd();
    serializer->Section("SoundGroup", name);
    serializer->Update("Use PreloadRadius", &usePreloadRadius);
    serializer->Update("LoadRadius", &loadRadius);
    serializer->Update("UnloadRadius", &unloadRadius);
    serializer->Update("GroupCount", &numGroups);
    if (reading)
    {
        // Checked before the cast to size_t, for the same reason as the event count.
        numGroups = SoundSettingsCount::Checked(numGroups, "GroupCount");
        groups.resize(static_cast<size_t>(numGroups));
    }
    for (int i = 0; i < numGroups && i < static_cast<int>(groups.size()); ++i)
        serializer->Update(String::Create("PreloadGroup%d", i).c_str(), groups[static_cast<size_t>(i)]);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

// ---- SoundSettingPreset ---------------------------------------------------------

SoundSettingPreset::SoundSettingPreset(const String& name, SoundSettingPreset& source)
    : SoundSetting(source), presetName(name)
{
}

void SoundSettingPreset::CopyPreset(SoundSettingPreset& other, bool takeOther)
{
    if (takeOther)
        presetName = other.presetName;
    else
        other.presetName = presetName;
    // The two flags run in opposite directions: takeOther true becomes toOther false, which makes
    // this object the destination.
    CopySettings(other, !takeOther);
}

void SoundSettingPreset::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SoundSettingPreset", name);
    // The name before the read is kept for comparison, so reading the same name again does not
    // raise the flag.
    const String previous = presetName;
    serializer->Update("Preset Name", presetName);
    if (serializer->IsReading() && presetName != previous)
        presetNameHasChanged = true;
    SoundSetting::Serialize(serializer, name);
    serializer->SectionEnd();
}

// ---- SoundPresetObject ----------------------------------------------------------

SoundPresetObject::SoundPresetObject() : preset(new SoundSettingPreset())
{
    // The derived object is not built yet at this point. That is fine as long as registration only
    // stores the pointer; calling the pure virtual ApplySoundPreset from there would fail.
    SoundPresetManager::Instance().AddSoundPresetObject(this);
}

SoundPresetObject::~SoundPresetObject()
{
    // Unregistered before the preset is deleted, so the manager no longer lists an object that is
    // being torn down.
    SoundPresetManager::Instance().RemoveSoundPresetObject(this);
    delete preset;
}

bool SoundPresetObject::TakeManagerPreset(const String& name)
{
    SoundSettingPreset* shared = SoundPresetManager::Instance().GetPresets(name);
    if (!shared)
        return false;
    preset->CopyPreset(*shared, true);
    // The owner receives the manager's preset, not the object's copy. DeletePresets destroys that
    // one, so an override should take what it needs and not keep the pointer.
    ApplySoundPreset(shared);
    return true;
}

void SoundPresetObject::Serialize(Serializer* serializer, const char* name)
{
    if (!preset)
        return;
    const bool reading = serializer->IsReading();
    serializer->Section("SoundPresetObject", name);
    if (serializer->IsSerializingToDisk())
    {
        serializer->Update("Use Presets", usedPresetName);
        // With a preset named, the disk data holds just the name and the values come from the
        // manager on reading. If the manager has no such preset, the object's own values stay as
        // they are. Without a name, the values themselves are stored.
        if (IsPresetName(usedPresetName))
        {
            if (reading)
                TakeManagerPreset(usedPresetName);
        }
        else
            preset->Serialize(serializer, "Preset");
    }
    else
    {
        SoundPresetManager& manager = SoundPresetManager::Instance();
        // With two presets A and B the hint becomes "combobox [none][A][B]".
        String choices = "combobox [none]";
        for (const SoundSettingPreset* each : manager.presets)
            choices += String::Create("[%s]", each->presetName.c_str());
        serializer->Hint(choices.c_str(), "");
        const String previous = usedPresetName;
        serializer->Update("Use Sound Presets", usedPresetName);
        // Copies only when the choice differs from the one before this pass, so an unchanged name
        // does not overwrite the object's values.
        if (reading && usedPresetName != previous)
        {
            if (IsPresetName(usedPresetName))
                TakeManagerPreset(usedPresetName);
            serializer->Hint("changed", "");
        }
        // A pass that has just taken a manager preset skips the own values, so fields read in the
        // same pass cannot overwrite the fresh copy.
        if (!IsPresetName(usedPresetName))
            preset->Serialize(serializer, "Preset");
    }
    serializer->SectionEnd();
    // The object keeps the copied values, not the link.
    if (reading)
        usedPresetName = "";
}

// ---- SoundPresetManager ---------------------------------------------------------

SoundPresetManager::SoundPresetManager()
{
    registeredSoundPresetObjects.reserve(REGISTERED_OBJECTS_RESERVE);
}

SoundPresetManager::~SoundPresetManager()
{
    DeletePresets();
}

SoundSettingPreset* SoundPresetManager::GetPresets(int i) const
{
    return i >= 0 && i < GetPresetsCount() ? presets[static_cast<size_t>(i)] : nullptr;
}

// Linear search; if several presets share a name, the first in the list is found.
SoundSettingPreset* SoundPresetManager::GetPresets(const String& name) const
{
    for (SoundSettingPreset* preset : presets)
        if (preset->presetName == name)
            return preset;
    return nullptr;
}

void SoundPresetManager::AddSoundPresetObject(SoundPresetObject* object)
{
    // Removing the last object may give the storage back, so the reserve made in the constructor
    // is repeated here when nothing is left of it.
    if (registeredSoundPresetObjects.capacity() == 0)
        registeredSoundPresetObjects.reserve(REGISTERED_OBJECTS_RESERVE);
    // Duplicates are not filtered: an object added twice is listed twice, and each removal takes
    // out one entry.
    registeredSoundPresetObjects.push_back(object);
}

bool SoundPresetManager::RemoveSoundPresetObject(SoundPresetObject* object)
{
    auto& list = registeredSoundPresetObjects;
    const auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end())
        return false;
    list.erase(it);
    if (list.empty())
        list.shrink_to_fit();
    return true;
}

void SoundPresetManager::UpdatePresetInstances(SoundSettingPreset* preset, const String& oldName)
{
    // A copy: applying may register or unregister objects.
    const std::vector<SoundPresetObject*> objects = registeredSoundPresetObjects;
    for (SoundPresetObject* object : objects)
        if (object->usedPresetName == oldName)
            object->ApplySoundPreset(preset);
}

// The manager owns the presets in its list. Preset objects hold separate copies, which survive
// this; clearing the list afterwards keeps deleted pointers from being found by a later lookup.
void SoundPresetManager::DeletePresets()
{
    for (SoundSettingPreset* preset : presets)
        delete preset;
    presets.clear();
}

bool SoundPresetManager::OnCreateNewSet(Object* target, int)
{
    // The cast is unchecked, so the target has to be a SoundPresetManager; Serialize passes its
    // own this.
    auto* manager = static_cast<SoundPresetManager*>(target);
    // Takes the lowest free number: with "New Set 1" and "New Set 3" present, the new one is "New
    // Set 2". The loop ends because a finite list cannot occupy every number.
    for (int number = 1;; ++number)
    {
        const String name = String::Create("New Set %d", number);
        // Case is ignored, so an existing "new set 1" also blocks "New Set 1".
        const bool taken = std::any_of(manager->presets.begin(), manager->presets.end(),
                                       [&](const SoundSettingPreset* each)
                                       { return each->presetName.CompareNoCase(name.c_str()) == 0; });
        if (!taken)
        {
            auto* preset = new SoundSettingPreset();
            preset->presetName = name;
            manager->presets.push_back(preset);
            return true;
        }
    }
}

void SoundPresetManager::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("CharacterSoundPresets", name);
    if (serializer->IsSerializingToDisk())
    {
        int count = GetPresetsCount();
        serializer->Update("Presets Count", &count);
        if (reading)
        {
            // The old presets are replaced, not merged, so they are deleted before placeholders
            // for the new count are added.
            DeletePresets();
            count = SoundSettingsCount::Checked(count, "Presets Count");
            // A template for the placeholders, each of which is a separate heap copy. As they
            // start out as "unnamed", reading any other name into one also sets its
            // presetNameHasChanged.
            SoundSettingPreset unnamed;
            unnamed.presetName = "unnamed";
            for (int i = 0; i < count; ++i)
                presets.push_back(new SoundSettingPreset(unnamed.presetName, unnamed));
        }
        // Shared by both directions: when reading, the list already has its new length, so the
        // loop fills the placeholders under the keys "Preset0", "Preset1" and so on.
        for (size_t i = 0; i < presets.size(); ++i)
            presets[i]->Serialize(serializer, String::Create("Preset%d", static_cast<int>(i)).c_str());
    }
    else
    {
        String choices = "combobox ";
        for (const SoundSettingPreset* each : presets)
            choices += String::Create("[%s]", each->presetName.c_str());
        serializer->Hint(choices.c_str(), "");
        const String previous = currentPresets;
        serializer->Update("Current Presets", currentPresets);
        // With nothing selected, the first preset becomes the current one, so the lookup below has
        // something to show whenever the list is not empty.
        if (currentPresets.IsEmpty() && !presets.empty())
            currentPresets = presets[0]->presetName;
        serializer->Update("Create New Set", &SoundPresetManager::OnCreateNewSet, this, 0);
        // A selected name that matches no preset shows no values and updates no objects.
        if (SoundSettingPreset* shown = GetPresets(currentPresets))
        {
            shown->Serialize(serializer, "Preset");
            UpdatePresetInstances(shown, previous);
        }
        if (currentPresets != previous)
            serializer->Hint("changed", "");
    }
    serializer->SectionEnd();
}
