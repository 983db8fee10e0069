/*
 * Keeps a fixed pool of hidden incense sticks and puts them into the level when a drop is due.
 * OnLevelInit must run before Spawn can place anything, and OnLevelExit empties the pool again.
 * ShouldSpawnStick only decides and keeps the count of misses; Spawn then picks a stick and shows
 * it. A stick counts as free while itemIsPickedUp is set, and stickCounter gives the order of the
 * drops for reuse when none is free.
 */
#include "Game/GameElements/IncenseStick.h"

#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Text/TextFormat.h"
#include "Library/Text/TextManager.h"

#include <algorithm>
#include <cstdio>

static FactoryRegister<GameElement, IncenseStick> registerIncenseStick("IncenseStick");

IncenseStick::IncenseStick()
{
    itemId = PlayerInventory::ITEM_INCENSE_STICK;
    usePickupAnimation = true;
}

IncenseStick::~IncenseStick()
{
    // The slot is nulled, not erased, so the vector keeps its size while OnLevelExit walks it;
    // loops over the pool must therefore test for null. A placed stick matches no slot and changes
    // nothing.
    std::replace(spawnableSticks.begin(), spawnableSticks.end(), this, static_cast<IncenseStick*>(nullptr));
}

bool IncenseStick::IsInPool() const
{
    return std::find(spawnableSticks.begin(), spawnableSticks.end(), this) != spawnableSticks.end();
}

void IncenseStick::Serialize(Serializer* serializer, const char* name)
{
    SerializeFixedItem(serializer, name, true);
}

void IncenseStick::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("IncenseStick", name);
    SerializeItemSaveData(serializer, name);
    // The unsigned counter passes through an int for the serializer and is taken back only when
    // reading, after which the shape is brought in line with the loaded state.
    int counterValue = static_cast<int>(stickCounter);
    serializer->Update("stick counter", &counterValue);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    stickCounter = static_cast<unsigned>(counterValue);
    UpdateShape();
}

void IncenseStick::Reset()
{
    PickItem::Reset();
    if (!IsInPool())
        return;
    // A pool stick goes back to being free and hidden, while a placed one keeps what the base
    // reset gave it.
    itemIsPickedUp = true;
    SetEnabled(false);
}

bool IncenseStick::ShowItemInfo()
{
    // The number shown is one above the held count, so it includes this stick: with 2 held, the
    // text is MORE_STICKS_TEXT_ID filled with 3.
    const int held = PlayerInventory::Instance().GetItemCount(itemId);
    const char* text = TextManager::Instance().GetText(held == 0 ? FIRST_STICK_TEXT_ID : MORE_STICKS_TEXT_ID, 0);
    Hud::Instance().DisplayGodText(FillTextArguments(text, {held + 1}).c_str(), TEXT_TIME);
    if (Player* player = Player::singletonPointer)
        player->shouldUnlock = true;
    return false;
}

void IncenseStick::OnLevelInit()
{
    Cast* cast = CastManager::Instance().GetCast(String("SaveGame"));
    spawnableSticks.resize(POOL_SIZE);
    for (int i = 0; i < POOL_SIZE; ++i)
    {
        auto* stick = new IncenseStick();
        stick->itemIsPickedUp = true;
        stick->SetEnabled(false);
        stick->SetScale(Vector3(FIXED_ITEM_TRIGGER_SCALE, FIXED_ITEM_TRIGGER_SCALE, FIXED_ITEM_TRIGGER_SCALE));
        char name[48];
        // Numbers start at 1, so the names run from IncenseStick|Spawnable01 to
        // IncenseStick|Spawnable08. Without the cast the sticks are still made and can drop.
        std::snprintf(name, sizeof(name), POOL_NAME_FORMAT, i + 1);
        stick->SetName(name);
        stick->Create(name);
        if (cast != nullptr)
            cast->AddMember(stick, name, false, false);
        spawnableSticks[static_cast<size_t>(i)] = stick;
    }
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("incense pool: %d hidden sticks in %s", POOL_SIZE,
                                    cast != nullptr ? "SaveGame" : "no cast").c_str());
}

void IncenseStick::OnLevelExit()
{
    Cast* cast = CastManager::Instance().GetCast(String("SaveGame"));
    for (IncenseStick*& stick : spawnableSticks)
    {
        IncenseStick* going = stick;
        stick = nullptr;
        if (going == nullptr)
            continue;
        // The stick leaves the cast before it is deleted, so the cast is not left with a dangling
        // pointer.
        if (cast != nullptr)
            cast->RemoveMember(going);
        delete going;
    }
    std::vector<IncenseStick*>().swap(spawnableSticks);
    maxCounter = 0;
}

bool IncenseStick::ShouldSpawnStick()
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    // With 10 or more held the call ends before the draw and leaves the miss count as it was; with
    // 9 a tenth can still drop.
    if (PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_INCENSE_STICK) > MAX_HELD_FOR_DROP)
        return false;
    // Three failed draws raise the count from 0 to 3, so the fourth call that gets here succeeds
    // without a draw.
    if (lastSpawnedStick == FORCED_AFTER_MISSES)
    {
        lastSpawnedStick = 0;
        return true;
    }
    float chance = DROP_CHANCE;
    // The test for a maximum above 0 guards the division. A life of 20 out of 100 gives 0.2, below
    // 0.25, and doubles the chance to 0.5.
    if (player->currentMaximumLife > 0.0f && player->currentLife / player->currentMaximumLife < WOUNDED_LIFE_SHARE)
        chance = WOUNDED_DROP_CHANCE;
    if (Random::Unit() < chance)
    {
        lastSpawnedStick = 0;
        return true;
    }
    ++lastSpawnedStick;
    return false;
}

void IncenseStick::Spawn(const Vector3& position)
{
    IncenseStick* chosen = nullptr;
    for (IncenseStick* stick : spawnableSticks)
        if (stick != nullptr && stick->itemIsPickedUp)
        {
            chosen = stick;
            break;
        }
    // With no free stick, the lowest stickCounter is taken: of the counters 9, 4 and 7, the stick
    // with 4 is moved to the new place.
    if (chosen == nullptr)
        for (IncenseStick* stick : spawnableSticks)
            if (stick != nullptr && (chosen == nullptr || stick->stickCounter < chosen->stickCounter))
                chosen = stick;
    // Before a level start the pool is empty: nothing drops.
    if (chosen == nullptr)
        return;
    ++maxCounter;
    // A pool stick gets its init event on its first drop, and the status keeps later drops from
    // sending it again.
    if (!chosen->HasStatus(STATUS_INITIALIZED))
    {
        chosen->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        chosen->SetStatus(STATUS_INITIALIZED, false);
    }
    chosen->itemIsPickedUp = false;
    chosen->SetPosition(position + Vector3(0.0f, DROP_HEIGHT, 0.0f));
    chosen->SetEnabled(true);
    chosen->stickCounter = maxCounter;
    chosen->irradiance.BakeIrradiance(position);
    chosen->UpdateShape();
}
