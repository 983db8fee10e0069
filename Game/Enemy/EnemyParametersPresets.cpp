/*
 * Owns the named presets and tracks the tables that may follow them. On disk it handles a count
 * and then the presets; otherwise it offers a choice of presets, edits the chosen one and pushes
 * the result into the registered tables that use it. A table is tied to its preset by name alone,
 * so a rename must go through UpdatePresetInstances with the old name. Registered instances must
 * unregister before they are destroyed.
 */
#include "Game/Enemy/EnemyParametersPresets.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/PresetParameters.h"

#include <algorithm>

EnemyParametersPresets::EnemyParametersPresets()
{
    presetInstances.reserve(INSTANCES_RESERVE);
}

EnemyParametersPresets::~EnemyParametersPresets()
{
    DeletePresets();
}

PresetParameters* EnemyParametersPresets::GetPresets(int index) const
{
    return index >= 0 && index < GetPresetsCount() ? presets[static_cast<size_t>(index)] : nullptr;
}

PresetParameters* EnemyParametersPresets::GetPresets(const String& name) const
{
    for (PresetParameters* preset : presets)
        if (preset->GetPresetName() == name)
            return preset;
    return nullptr;
}

void EnemyParametersPresets::RegisterInstance(GameElement* element, EnemyParametersWithPresets* instance)
{
    presetInstances.emplace_back(element, instance);
}

void EnemyParametersPresets::UnregisterInstance(GameElement* element, EnemyParametersWithPresets* instance)
{
    // Both pointers must match; an unknown pair is ignored.
    const auto it =
        std::find(presetInstances.begin(), presetInstances.end(), std::make_pair(element, instance));
    if (it != presetInstances.end())
        presetInstances.erase(it);
}

void EnemyParametersPresets::UpdatePresetInstances(PresetParameters* preset, const String& oldName)
{
    if (preset == nullptr)
        return;
    for (const auto& [element, instance] : presetInstances)
    {
        if (instance == nullptr || instance->usePresetName != oldName)
            continue;
        preset->CopyParameters(*instance->parameters, false, true);
        // Keeps the tie through a rename: when "A" becomes "B", the users of "A" are found by the
        // old name and then carry "B".
        instance->usePresetName = preset->GetPresetName();
    }
}

// Instances hold names and values of their own, not pointers to presets, so none is left dangling.
void EnemyParametersPresets::DeletePresets()
{
    for (PresetParameters* preset : presets)
        delete preset;
    presets.clear();
}

// Takes the lowest free number, ignoring case: with "New Set 1" and "new set 2" present, it adds
// "New Set 3". The store must be an EnemyParametersPresets, as the cast is unchecked.
bool EnemyParametersPresets::OnCreateNewSet(Object* store, int)
{
    auto* self = static_cast<EnemyParametersPresets*>(store);
    for (int number = 1;; ++number)
    {
        const String name = String::Create("New Set %d", number);
        const bool taken = std::any_of(self->presets.begin(), self->presets.end(),
                                       [&](const PresetParameters* each)
                                       { return each->GetPresetName().CompareNoCase(name.c_str()) == 0; });
        if (taken)
            continue;
        EnemyParameters fresh(nullptr);
        self->presets.push_back(new PresetParameters(name, fresh));
        return true;
    }
}

void EnemyParametersPresets::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("EnemyParametersPresets", name);
    if (serializer->IsSerializingToDisk())
    {
        int count = GetPresetsCount();
        serializer->Update("Presets Count", &count);
        bool readPresets = true;
        if (reading)
        {
            // Checked before DeletePresets, so a bad count costs nothing already loaded. A count
            // of 0 is valid and empties the store.
            if (count < 0 || count > MAX_PRESETS)
            {
                // The presets read before stay; the file's sets are not read.
                Error("EnemyParametersPresets \"%s\": \"Presets Count\" %d is outside 0..%d; the presets are "
                      "kept\n",
                      name != nullptr ? name : "", count, MAX_PRESETS);
                readPresets = false;
            }
            else
            {
                DeletePresets();
                // The hint covers only the short-lived default table; it is popped before the
                // presets are created, so they don't land in the temporary heap.
                PushHint(HEAPHINT_MEM1_TEMP);
                auto* fresh = new EnemyParameters(nullptr);
                PopHint();
                const String unnamed("unnamed");
                for (int i = 0; i < count; ++i)
                    presets.push_back(new PresetParameters(unnamed, *fresh));
                delete fresh;
            }
        }
        // Shared by both directions: when reading, the presets just created are filled in here.
        if (readPresets)
            for (PresetParameters* preset : presets)
                preset->Serialize(serializer, "Preset Parameters", false);
    }
    else
    {
        String choices = "combobox ";
        for (const PresetParameters* each : presets)
            choices += String::Create("[%s]", each->GetPresetName().c_str());
        serializer->Hint(choices.c_str(), "");
        const String previous = currentPresets;
        serializer->Update("Current Presets", currentPresets);
        // Falls back to the first preset, which also counts as a change for the hint below.
        if (currentPresets.IsEmpty() && !presets.empty())
            currentPresets = presets[0]->GetPresetName();
        serializer->Update("Create New Set", &EnemyParametersPresets::OnCreateNewSet, this, 0);
        // Looked up after the button, which may have added a set.
        if (PresetParameters* shown = GetPresets(currentPresets))
        {
            // The edit may rename the preset, and its users can only be found by the name they
            // still hold.
            const String before = shown->GetPresetName();
            shown->SerializeAllParameters(serializer, false);
            UpdatePresetInstances(shown, before);
        }
        if (currentPresets != previous)
            serializer->Hint("changed", "");
    }
    serializer->SectionEnd();
}
