#include "Game/Enemy/EnemyParameters.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParametersPresets.h"
#include "Library/Main/Serializer.h"

EnemyParameters::EnemyParameters(Enemy* owner) : Parameters(SLOT_COUNT), enemy(owner)
{
    AddParameter("Start on origin", true, ENEMY_PARAM_START_ON_ORIGIN);
    AddParameter("Passive Behaviour", false, ENEMY_PARAM_PASSIVE_BEHAVIOUR);
    AddParameter("Invisible", false, ENEMY_PARAM_INVISIBLE);
    AddParameter("Random appear time", 0.0f, ENEMY_PARAM_RANDOM_APPEAR_TIME);
    AddParameter("Random appear duration", 2.0f, ENEMY_PARAM_RANDOM_APPEAR_DURATION);
    AddParameter("Max move Distance", 9.0f, ENEMY_PARAM_MAX_MOVE_DISTANCE);
    AddParameter("Awareness Distance", 8.0f, ENEMY_PARAM_AWARENESS_DISTANCE);
    AddParameter("Teleport min Distance", 4.5f, ENEMY_PARAM_TELEPORT_MIN_DISTANCE);
    AddParameter("Teleport max Distance", 8.0f, ENEMY_PARAM_TELEPORT_MAX_DISTANCE);
    AddParameter("fadein instantly", false, ENEMY_PARAM_FADEIN_INSTANTLY);
    AddParameter("Attached to Path", false, ENEMY_PARAM_ATTACHED_TO_PATH);
    AddParameter("Use Teleport Portals", false, ENEMY_PARAM_USE_TELEPORT_PORTALS);
    SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.0f);
    SetValue(ENEMY_PARAM_TELEPORT_TO_ORIGIN, false);
    AddParameter("Suppress Fading and Teleport", false, ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT);
    AddParameter("Set active through sensing", false, ENEMY_PARAM_SET_ACTIVE_THROUGH_SENSING);
    AddParameter("Enable movement", true, ENEMY_PARAM_ENABLE_MOVEMENT);
    AddParameter("forced solid", false, ENEMY_PARAM_FORCED_SOLID);
    AddParameter("pause enemy, no update, not rendered", false, ENEMY_PARAM_PAUSE);
    AddParameter("disable phase state", false, ENEMY_PARAM_DISABLE_PHASE_STATE);
    AddParameter("force teleport out", false, ENEMY_PARAM_FORCE_TELEPORT_OUT);
    SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, 100000.0f);
    SetValue(ENEMY_PARAM_CENTER_DISTANCE_SQR, 100000.0f);
    SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, 100000.0f);
    SetValue(ENEMY_PARAM_WAITING_ZONE_MIN, 0.0f);
    SetValue(ENEMY_PARAM_MELEE_DAMAGE_DEALT, 0.0f);
    AddParameter("do recharge", false, ENEMY_PARAM_DO_RECHARGE);
    AddParameter("summit stuck loop", 2, ENEMY_PARAM_SUMMIT_STUCK_LOOP);
    AddParameter("no teleport on first appear", false, ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR);
}

void EnemyParameters::Serialize(Serializer* serializer, const char* name, bool dynamicValues)
{
    serializer->Section("EnemyParameters", name);
    SerializeAllParameters(serializer, dynamicValues);
    serializer->SectionEnd();
    if (serializer->IsReading() && enemy != nullptr)
        enemy->OnParametersChanged();
}

template <>
void ParametersWithPresets<EnemyParameters, EnemyParametersPresets>::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ParameterPresets", name);
    if (serializer->IsSerializingToDisk())
        serializer->Update("Use Presets", usePresetName);
    parameters->Serialize(serializer, "EnemyParameters", false);
    serializer->SectionEnd();
}
