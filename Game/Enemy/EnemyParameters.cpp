/*
 * Fills an enemy's parameter table from a constant list of rows and serializes it, either by
 * itself or through a wrapper that can take the values from a named preset. A preset's values are
 * copied into the element's own table, so code reading that table need not know where they came
 * from. The wrapper stores the preset's name, and the table only when the name picks no preset.
 * Its destructor calls the preset store, which must therefore still exist.
 */
#include "Game/Enemy/EnemyParameters.h"

#include "Game/Enemy/EnemyParametersPresets.h"
#include "Library/Main/Serializer.h"
#include "Library/Util/PresetParameters.h"

namespace EnemyParametersTable
{

enum class RowType
{
    FLOAT,
    BOOL,
    INT,
};

// One slot's key, type and default. All defaults are kept as float and converted by type in the
// constructor: 1.0 becomes true for a BOOL, 2.0 becomes 2 for an INT.
struct Row
{
    int slot;
    const char* key; // null: only code sets the slot, the file never holds it
    RowType type;
    float value;
};

// A squared distance, about 316 units, so an enemy counts as far from everything until the real
// distances are first written.
constexpr float FAR_AWAY_SQR = 100000.0f;

// Every used slot in slot order.
constexpr Row ROWS[] = {
    {ENEMY_PARAM_START_ON_ORIGIN, "Start on origin", RowType::BOOL, 1.0f},
    {ENEMY_PARAM_PASSIVE_BEHAVIOUR, "Passive Behaviour", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_INVISIBLE, "Invisible", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_RANDOM_APPEAR_TIME, "Random appear time", RowType::FLOAT, 0.0f},
    {ENEMY_PARAM_RANDOM_APPEAR_DURATION, "Random appear duration", RowType::FLOAT, 2.0f},
    {ENEMY_PARAM_MAX_MOVE_DISTANCE, "Max move Distance", RowType::FLOAT, 9.0f},
    {ENEMY_PARAM_AWARENESS_DISTANCE, "Awareness Distance", RowType::FLOAT, 8.0f},
    {ENEMY_PARAM_TELEPORT_MIN_DISTANCE, "Teleport min Distance", RowType::FLOAT, 4.5f},
    {ENEMY_PARAM_TELEPORT_MAX_DISTANCE, "Teleport max Distance", RowType::FLOAT, 8.0f},
    {ENEMY_PARAM_FADEIN_INSTANTLY, "fadein instantly", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_ATTACHED_TO_PATH, "Attached to Path", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_USE_TELEPORT_PORTALS, "Use Teleport Portals", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_DAMAGE_TAKEN, nullptr, RowType::FLOAT, 0.0f},
    {ENEMY_PARAM_TELEPORT_TO_ORIGIN, nullptr, RowType::BOOL, 0.0f},
    {ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, "Suppress Fading and Teleport", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_SET_ACTIVE_THROUGH_SENSING, "Set active through sensing", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_ENABLE_MOVEMENT, "Enable movement", RowType::BOOL, 1.0f},
    {ENEMY_PARAM_FORCED_SOLID, "forced solid", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_PAUSE, "pause enemy, no update, not rendered", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_DISABLE_PHASE_STATE, "disable phase state", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_FORCE_TELEPORT_OUT, "force teleport out", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_PLAYER_DISTANCE_SQR, nullptr, RowType::FLOAT, FAR_AWAY_SQR},
    {ENEMY_PARAM_CENTER_DISTANCE_SQR, nullptr, RowType::FLOAT, FAR_AWAY_SQR},
    {ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, nullptr, RowType::FLOAT, FAR_AWAY_SQR},
    {ENEMY_PARAM_WAITING_ZONE_MIN, nullptr, RowType::FLOAT, 0.0f},
    {ENEMY_PARAM_MELEE_DAMAGE_DEALT, nullptr, RowType::FLOAT, 0.0f},
    {ENEMY_PARAM_DO_RECHARGE, "do recharge", RowType::BOOL, 0.0f},
    {ENEMY_PARAM_SUMMIT_STUCK_LOOP, "summit stuck loop", RowType::INT, 2.0f},
    {ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR, "no teleport on first appear", RowType::BOOL, 0.0f},
};

} // namespace EnemyParametersTable

// The rows use slots 0 to 28 of 32; a new slot needs a row here to get its default and must stay
// below SLOT_COUNT.
EnemyParameters::EnemyParameters(Enemy* owner) : Parameters(SLOT_COUNT), enemy(owner)
{
    using EnemyParametersTable::RowType;
    for (const EnemyParametersTable::Row& row : EnemyParametersTable::ROWS)
    {
        switch (row.type)
        {
        case RowType::FLOAT:
            if (row.key != nullptr)
                AddParameter(row.key, row.value, row.slot);
            else
                SetValue(row.slot, row.value);
            break;
        case RowType::BOOL:
            // The comparison passes a real bool, as the cast in the INT case passes an int, so
            // that the argument's type matches the row's.
            if (row.key != nullptr)
                AddParameter(row.key, row.value != 0.0f, row.slot);
            else
                SetValue(row.slot, row.value != 0.0f);
            break;
        case RowType::INT:
            // There is no branch for a null key here, so an INT row must have one.
            AddParameter(row.key, static_cast<int>(row.value), row.slot);
            break;
        }
    }
}

void EnemyParameters::Serialize(Serializer* serializer, const char* name, bool keepDynamic)
{
    serializer->Section("EnemyParameters", name);
    Parameters::Serialize(serializer, name, keepDynamic);
    serializer->SectionEnd();
}

// ---- ParametersWithPresets --------------------------------------------------

template <class P, class Presets>
ParametersWithPresets<P, Presets>::ParametersWithPresets(P* table, GameElement* element)
    : parameters(table), gameElement(element)
{
}

template <class P, class Presets> ParametersWithPresets<P, Presets>::~ParametersWithPresets()
{
    // Leaves the store before the table is deleted, since the store reaches the table through this
    // object when a preset is edited. An instance that was never registered is simply not found.
    Presets::Instance().UnregisterInstance(gameElement, this);
    delete parameters;
}

// An empty name, "none" and a name missing from the store all mean that the element uses its own
// values.
template <class P, class Presets> bool ParametersWithPresets<P, Presets>::IsPresetName(const String& name)
{
    return !name.IsEmpty() && name != "none" && Presets::Instance().GetPresets(name) != nullptr;
}

template <class P, class Presets>
void ParametersWithPresets<P, Presets>::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("ParameterPresets", name);
    if (serializer->IsSerializingToDisk())
    {
        serializer->Update("Use Presets", usePresetName);
        // The name is looked up in the store as it is now, and a file written with a preset holds
        // no table. The presets must therefore be loaded before the elements that name them.
        if (IsPresetName(usePresetName))
        {
            if (reading)
                Presets::Instance().GetPresets(usePresetName)->CopyParameters(*parameters, false, false);
        }
        else
        {
            parameters->Serialize(serializer, "EnemyParameters", false);
        }
    }
    else
    {
        String choices = "combobox [none]";
        for (int i = 0; i < Presets::Instance().GetPresetsCount(); ++i)
            choices += String::Create("[%s]", Presets::Instance().GetPresets(i)->GetPresetName().c_str());
        serializer->Hint(choices.c_str(), "");
        const bool usedPreset = IsPresetName(usePresetName);
        // Copied before Update can overwrite the member, to tell a new choice from an unchanged
        // one.
        const String previous = usePresetName;
        serializer->Update("Use Presets", usePresetName);
        const bool usesPreset = IsPresetName(usePresetName);
        // Copies only when another preset is chosen. The branch below covers the remaining
        // switches between a preset and own values, such as from a preset to "none".
        if (reading && usesPreset && usePresetName != previous)
        {
            Presets::Instance().GetPresets(usePresetName)->CopyParameters(*parameters, false, false);
            serializer->Hint("changed", "");
        }
        else if (usedPreset != usesPreset)
        {
            serializer->Hint("changed", "");
        }
        // The table is offered for editing only when its values are the element's own.
        if (!usesPreset)
            parameters->Serialize(serializer, "EnemyParameters", false);
    }
    serializer->SectionEnd();
}

// The template's members are defined in this .cpp, so any other pair of table and store needs its
// own instantiation here to link.
template class ParametersWithPresets<EnemyParameters, EnemyParametersPresets>;
