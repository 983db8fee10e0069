/*
 * Turns sound ids into running sound events for one character. A preset fills a multimap from id
 * to variants, and PlaySound keeps an event inside the chosen variant so that it can be queried,
 * moved or stopped later. PlaySoundWithoutControl makes a fresh event for each call, which either
 * joins a list that follows the character or is handed to the engine. Update has to run regularly:
 * it moves the held events, drives the preload module by the character's position and frees
 * followers that have finished. The map holds bare pointers, so its events are stopped and
 * released before it is cleared.
 */
#include "Game/Character/CharacterSoundController.h"

#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"

// The position in this list is the sound id: "en_approach" is 0, "en_retreat" is 1. Moving a name
// therefore renames ids. More names than SOUND_ID_COUNT fail to compile and fewer leave null
// pointers at the end, so list and count change together.
const char* const CharacterSoundController::soundIdNames[SOUND_ID_COUNT] = {
    "en_approach", "en_retreat", "en_suck_hurt_player", "en_suck_interrupted", "en_sucking",
    "en_suck_kill_player", "en_weakspot_destroyed", "en_suck_start", "en_hooked_interrupted",
    "en_hooked_energy_transfer_stopped", "en_symbol_ripped", "en_symbol_destroyed", "pl_symbol_destroyed",
    "en_redeemed", "en_die", "en_barier_hit", "en_stomp", "en_taunt", "pl_instant_push", "pl_suck_death",
    "pl_spell_interrupt", "in_ghost_appearance", "in_suck_wiggle_off", "in_spell_interrupt",
    "enemy_stun_started", "enemy_stun_ended", "in_symbol1_rippable", "in_symbol2_rippable",
    "in_symbol3_rippable", "in_symbols_ripped", "in_rip_failed", "in_destroy_symbol1", "in_destroy_symbol2",
    "in_destroy_symbol3", "in_destroy_failed", "en_skill_push", "en_skill_melee_short",
    "en_skill_melee_long", "en_skill_ranged_start", "en_skill_ranged_move", "en_skill_ranged_hit",
    "en_skill_ranged_fail", "en_skill_sweep", "en_driveby_hit", "en_skill_blindfold",
    "en_skill_ligthning_prepare", "en_skill_ligthning_control", "en_skill_lightning_hit", "in_sense",
    "in_symbol_appear", "in_symbol_final_appear", "in_destroy_symbol_push", "in_destroy_symbol_slash",
    "pl_breath", "pl_breath_sensing", "pl_breath_panic", "en_barier_destroyed", "en_skill_ranged_charge",
    "pl_flapping_clothes", "pl_melee_swing", "pl_melee_holster", "pl_shoo_control", "pl_shoot_hit",
    "pl_shoot_puff_out", "en_hit_ranged", "en_hit_melee", "en_symbols_visible", "en_materialize",
    "en_dematerialize", "pl_melee_recoil", "en_hit_grabbed", "en_melee", "en_quickmelee", "pl_hit_by_melee",
    "in_suck_prepare", "en_dodge_aim", "pl_shoot_zapper", "pl_shoot_rocket_launcher", "pl_shoot_shotgun",
    "pl_shoot_no_ammo", "pl_hurt", "en_move", "en_scream", "en_driveby_prepare", "en_driveby_drive",
    "en_jump_start", "en_jump_land", "pl_symbol_combo_done", "en_hurt", "en_recharge", "en_push",
    "en_smash_attack", "en_smash_stop", "en_smash_stuck", "en_stuck_attacked", "en_swoop", "en_wind_attack",
    "en_recover_start", "en_recover_stop", "en_strafe", "en_smash_stuck_free", "pl_pickaxe_hit_enemy",
    "pl_damage_power_up"};

CharacterSoundController::CharacterSoundController(GameElement* owner) : character(owner)
{
    // -1 equals no variant index, so the first pick of an id is unrestricted.
    for (int& last : lastPlayedSound)
        last = -1;
    runningUncontrolledEvents.reserve(RESERVED_UNCONTROLLED_EVENTS);
    AnimationSystem::Instance().RegisterSyncListener(this);
}

CharacterSoundController::~CharacterSoundController()
{
    AnimationSystem::Instance().UnregisterSyncListener(this);
    // Has to precede the clear, which would drop the event pointers without releasing them.
    UnloadSounds();
    sounds.clear();
}

Vector3 CharacterSoundController::CharacterPosition() const
{
    return character ? character->GetPosition() : Vector3::ZERO;
}

void CharacterSoundController::ApplySoundPreset(SoundSettingPreset* applied)
{
    ApplySoundSetting(applied);
}

// Rebuilds the id table from a setting. With a null setting the table stays empty, so no id has a
// variant to play.
void CharacterSoundController::ApplySoundSetting(SoundSetting* setting)
{
    // Dropping the loaded mark lets a later Update set it again once the new groups are loaded.
    if (soundsLoaded)
        UnloadSounds();
    // Events still held by the old map go before it is rebuilt.
    StopAllSounds();
    sounds.clear();
    numSounds = 0;
    preloadModule.ClearAllPreloadGroups();
    if (!setting)
        return;
    numSounds = setting->numEvents;
    for (int i = 0; i < setting->numEvents; ++i)
    {
        SoundIdEvent variant;
        variant.eventId = setting->GetEventID(static_cast<unsigned>(i));
        // Events of the same category become variants of one id: if two events both give category
        // 16, id 16 has two variants to draw from. Their event pointers stay null until first
        // played.
        sounds.emplace(setting->GetEventCategory(static_cast<unsigned>(i)), variant);
    }
    preloadModule.preloadRadius = setting->loadRadius;
    preloadModule.unloadRadius = setting->unloadRadius;
    for (int i = 0; i < setting->numGroups; ++i)
        preloadModule.AddPreloadGroup(setting->GetGroupName(static_cast<unsigned>(i)));
    // Taken from the finished list, so it has to follow the loop that adds the groups.
    preloadModule.numPreloadGroups = static_cast<int>(preloadModule.preloadGroups.size());
}

CharacterSoundController::SoundIdEvent* CharacterSoundController::PickVariant(int id)
{
    // The last-played table has one slot per id: others play nothing.
    if (id < 0 || id >= SOUND_ID_COUNT)
        return nullptr;
    const auto range = sounds.equal_range(id);
    const int count = static_cast<int>(std::distance(range.first, range.second));
    if (count == 0)
        return nullptr;
    int index = 0;
    // With a single variant a repeat is unavoidable and the loop would never end, hence the guard.
    // With three variants and 1 played last, a draw of 1 is thrown again until another index comes
    // up.
    if (count >= 2)
    {
        do
            index = Random::Int(count);
        while (index == lastPlayedSound[id]);
    }
    lastPlayedSound[id] = index;
    auto it = range.first;
    std::advance(it, index);
    return &it->second;
}

void CharacterSoundController::PlaySound(int id, bool onlyIfSilent, float volume)
{
    if (disabled || id < 0 || id >= SOUND_ID_COUNT || sounds.count(id) == 0)
        return;
    // Looks at the id's other variants too, not just the one that would be picked next.
    if (onlyIfSilent && IsPlaying(id))
        return;
    // Picking records the variant as last played, so it comes after the silence test: a refused
    // call leaves the rotation as it was.
    SoundIdEvent* variant = PickVariant(id);
    if (!variant)
        return;
    // The event is created on the first play of this variant and reused afterwards. Its position
    // is set only here; later moves come from Update or SetPosition, while the volume is set on
    // each play.
    if (!variant->event)
    {
        variant->event = SoundEngine::Instance().CreateEvent(variant->eventId, false);
        if (!variant->event)
            return;
        variant->event->SetPosition(CharacterPosition());
    }
    variant->event->SetVolume(volume);
    variant->event->Play();
}

void CharacterSoundController::PlaySoundWithoutControl(int id, Vector3 position, float volume, bool follow)
{
    if (disabled)
        return;
    // All three coordinates must exceed the mark: (100000, 100000, 100000) becomes the character's
    // position, while (100000, 0, 0) is used as given.
    if (position.x > CHARACTER_POSITION_MARK && position.y > CHARACTER_POSITION_MARK &&
        position.z > CHARACTER_POSITION_MARK)
        position = CharacterPosition();
    SoundIdEvent* variant = PickVariant(id);
    // A silent variant can win the draw and is then remembered as the last one, so with several
    // variants the next call picks a different one.
    if (!variant || variant->eventId <= -1)
        return;
    SoundEngine& engine = SoundEngine::Instance();
    SoundEvent* event = engine.CreateEvent(variant->eventId, false);
    if (!event)
    {
        Warning("Sound event %d not found\n", variant->eventId);
        return;
    }
    event->SetPosition(position);
    event->SetVolume(volume);
    event->Play();
    // A following event stays in the list, where Update moves it and releases it once it ends.
    // Otherwise the engine takes it over and no pointer is kept here.
    if (follow)
        runningUncontrolledEvents.push_back(event);
    else
        engine.HandEventControlToSoundEngine(event);
}

bool CharacterSoundController::IsPlaying(int id) const
{
    return GetSoundEvent(id) != nullptr;
}

// Finds the first variant of the id that is playing now. It gives null while disabled, which also
// makes IsPlaying false and SetVolumeOfSoundIfPlaying do nothing.
SoundEvent* CharacterSoundController::GetSoundEvent(int id) const
{
    if (disabled)
        return nullptr;
    const auto range = sounds.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.event && it->second.event->IsPlaying())
            return it->second.event;
    return nullptr;
}

// While the sounds are loaded, the next Update moves held events back to the character, so a
// position set here lasts only until then.
void CharacterSoundController::SetPosition(int id, const Vector3& position)
{
    const auto range = sounds.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.event)
        {
            it->second.event->SetPosition(position);
            return;
        }
}

void CharacterSoundController::SetVolumeOfSoundIfPlaying(int id, float volume)
{
    if (SoundEvent* event = GetSoundEvent(id))
        event->SetVolume(volume);
}

// Ends the id's held events. One with a sustain parameter is keyed off instead of faded, so
// fadeTime has no effect on it. A held event that was already silent also makes the result true.
bool CharacterSoundController::StopSound(int id, float fadeTime)
{
    if (id < 0 || id >= SOUND_ID_COUNT)
        return false;
    SoundEngine& engine = SoundEngine::Instance();
    bool stopped = false;
    const auto range = sounds.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
    {
        SoundEvent*& event = it->second.event;
        if (!event)
            continue;
        if (!event->IsPlaying())
            event->Stop(true);
        else if (event->ExistsParameter("sustain") || event->ExistsParameter("Sustain"))
            event->KeyOff("sustain");
        else
            event->FadeOut(fadeTime);
        stopped = true;
        engine.HandEventControlToSoundEngine(event);
    }
    return stopped;
}

void CharacterSoundController::StopAllSounds()
{
    SoundEngine& engine = SoundEngine::Instance();
    for (auto& [id, variant] : sounds)
    {
        if (!variant.event)
            continue;
        if (variant.event->IsPlaying())
            variant.event->Stop(true);
        engine.ReleaseEvent(variant.event);
        // The null pointer makes the next PlaySound of this variant create a new event instead of
        // using the released one.
        variant.event = nullptr;
    }
    for (SoundEvent*& event : runningUncontrolledEvents)
    {
        event->Stop(true);
        engine.ReleaseEvent(event);
    }
    runningUncontrolledEvents.clear();
}

// Stops the sounds but keeps the id table, so the ids can be played again without applying the
// preset anew.
void CharacterSoundController::UnloadSounds()
{
    StopAllSounds();
    soundsLoaded = false;
}

void CharacterSoundController::Activate()
{
    if (!disabled)
        return;
    preloadModule.active = true;
    disabled = false;
}

// From here on both play methods return at once, until Activate. The early return makes a repeated
// call harmless.
void CharacterSoundController::Deactivate()
{
    if (disabled)
        return;
    UnloadSounds();
    preloadModule.Deactivate(true);
    disabled = true;
}

void CharacterSoundController::Update(float)
{
    const Vector3 at = CharacterPosition();
    if (soundsLoaded)
        for (auto& [id, variant] : sounds)
            if (variant.event)
                variant.event->SetPosition(at);
    preloadModule.SetPosition(at);
    preloadModule.Update(0.0f);
    // Acts only when the module's state changes. Leaving the unload radius thus stops the running
    // sounds, including the uncontrolled followers.
    if (preloadModule.groupsLoaded && !soundsLoaded)
        LoadSounds();
    else if (!preloadModule.groupsLoaded && soundsLoaded)
        UnloadSounds();
    SoundEngine& engine = SoundEngine::Instance();
    // Runs backwards so that erasing skips nothing: with three events, removing index 1 shifts the
    // old index 2 into its place, and that one has already been handled.
    for (size_t i = runningUncontrolledEvents.size(); i-- > 0;)
    {
        SoundEvent*& event = runningUncontrolledEvents[i];
        if (!event->IsPlaying())
        {
            engine.ReleaseEvent(event);
            runningUncontrolledEvents.erase(runningUncontrolledEvents.begin() + static_cast<long>(i));
        }
        else
            event->SetPosition(at);
    }
}

void CharacterSoundController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CharacterSoundController", name);
    SoundPresetObject::Serialize(serializer, "Sounds");
    // The preset that was read has to be turned into variants; writing leaves the table and the
    // running sounds alone.
    if (serializer->IsReading())
        ApplySoundSetting(preset);
    serializer->SectionEnd();
}

// Stores only the preload module's state. Running events and the last-played indices are not
// saved.
void CharacterSoundController::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("CharacterSoundController", name);
    preloadModule.SerializeSaveData(serializer, "Preload");
    serializer->SectionEnd();
}
