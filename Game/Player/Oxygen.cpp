/*
 * Drains the player's oxygen bottle and deals damage once there is none left. The inventory count
 * includes the bottle in use, and currentBottleFillPercentage is the fill of that one, from 0 to
 * 1. Setup, run after the level settings are read, decides whether the level uses oxygen and hands
 * out a first bottle; Update then drains, swaps bottles, applies damage and keeps the gauge shown
 * or hidden to match. Update does nothing more than hide the gauge until Setup has set active.
 */
#include "Game/Player/Oxygen.h"

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

#include <algorithm>

namespace
{
// A fade of -1 takes the HUD's default time.
constexpr float DEFAULT_FADE_TIME = -1.0f;

bool HoldsBottle()
{
    return PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_OXYGENBOTTLE) > 0;
}

void CreateHudItem()
{
    Hud::Instance().CreateItem(Hud::HUD_OXYGEN_BOTTLE, Oxygen::HUD_ITEM_NAME);
}
} // namespace

void Oxygen::Init()
{
    active = false;
    damageTimer = 0.0f;
    CreateHudItem();
}

HudItem* Oxygen::GetHudItem() const
{
    return Hud::Instance().GetItem(HUD_ITEM_NAME);
}

void Oxygen::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Oxygen", name);
    serializer->Update("Use Oxygene Bottle", &useOxygenBottleInThisLevel);
    // Remembered so that an unusable value can be undone. The test below is negated so that a NaN
    // fails it along with 0 and negative times.
    const float bottleTime = oneBottleLastsTime;
    serializer->Update("One Bottle Time", &oneBottleLastsTime);
    if (!(oneBottleLastsTime > 0.0f))
    {
        // The drain divides by it.
        Warning("Oxygen '%s': \"One Bottle Time\" %g is not above 0, %g kept\n", name != nullptr ? name : "",
                static_cast<double>(oneBottleLastsTime), static_cast<double>(bottleTime));
        oneBottleLastsTime = bottleTime;
    }
    serializer->Update("Damage per second", &damagePerSecond);
    // The gauge's own settings travel with the level's. The item is made first when missing, so that
    // the binary form, which stores values by order alone, always finds them in the same place.
    if (!GetHudItem())
        CreateHudItem();
    serializer->Hint("Oxygen Hud", "popup");
    serializer->Section("Oxygen Hud", "Unknown");
    serializer->Update("Oxygen Bottle Hud", GetHudItem());
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (serializer->IsReading())
        Setup();
}

void Oxygen::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Oxygen", name);
    serializer->Update("currentBottleFillPercentage", &currentBottleFillPercentage);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        // Flash contents are outside input: a fill outside 0..1 is clamped, none at all is a full bottle.
        currentBottleFillPercentage = currentBottleFillPercentage == currentBottleFillPercentage
                                          ? std::clamp(currentBottleFillPercentage, 0.0f, 1.0f)
                                          : 1.0f;
        // A part of a second counted before the load must not bring the first damage forward.
        damageTimer = 0.0f;
    }
}

void Oxygen::Setup()
{
    active = useOxygenBottleInThisLevel;
    if (!active)
    {
        if (HudItem* item = GetHudItem())
            item->Fade(false, DEFAULT_FADE_TIME);
        return;
    }
    // A player who already holds a bottle keeps its fill, so entering another level does not
    // refill it.
    if (!HoldsBottle())
    {
        PlayerInventory::Instance().AddItem(PlayerInventory::ITEM_OXYGENBOTTLE, 1, true);
        currentBottleFillPercentage = 1.0f;
    }
    if (!GetHudItem())
        CreateHudItem();
    if (HudItem* item = GetHudItem())
        item->Fade(true, DEFAULT_FADE_TIME);
}

void Oxygen::Update(float dt)
{
    HudItem* item = GetHudItem();
    if (!active && item && item->IsShown())
        item->Fade(false, DEFAULT_FADE_TIME);
    else if (active && item && !item->IsShown())
        item->Fade(true, DEFAULT_FADE_TIME);
    if (!active)
        return;
    // Without a gauge, drain and damage stop until Setup sets active again.
    if (!item)
    {
        active = false;
        return;
    }
    const Player* player = Player::singletonPointer;
    if (!player || !player->stateMachine || !player->stateMachine->state ||
        GameSettings::Instance().IsGameTimePaused())
        return;

    const float previousFill = currentBottleFillPercentage;
    currentBottleFillPercentage = std::clamp(previousFill - dt / oneBottleLastsTime, 0.0f, 1.0f);
    // The check of the previous fill removes a bottle once, on the step that empties it; later
    // updates at 0 take nothing more.
    if (currentBottleFillPercentage <= 0.0f && previousFill > 0.0f)
        PlayerInventory::Instance().RemoveItem(PlayerInventory::ITEM_OXYGENBOTTLE);
    if (currentBottleFillPercentage <= 0.0f)
    {
        if (HoldsBottle())
        {
            // The fill was clamped to exactly 0, so this is a full bottle. With two bottles,
            // emptying one leaves a count of 1 and a fill of 1. A bottle picked up after running
            // out is opened here as well.
            currentBottleFillPercentage += 1.0f;
        }
        else
        {
            damageTimer += dt;
            // Damage falls once per second and the remainder carries over: 0.99 + 0.03 gives 1.02,
            // one hit, and 0.02 stays.
            if (damageTimer > 1.0f)
            {
                Player::singletonPointer->ApplyDamage(damagePerSecond, true, true);
                damageTimer -= 1.0f;
            }
        }
    }
    // Fresh oxygen discards the started second, so running out again gives a full second before
    // the first damage.
    if (currentBottleFillPercentage > 0.0f)
        damageTimer = 0.0f;
}

void Oxygen::OnLevelExit()
{
    if (HudItem* item = GetHudItem())
        item->Fade(false, DEFAULT_FADE_TIME);
}

// An empty fill alone is not enough, since a held bottle is opened by the next Update.
bool Oxygen::IsOutOfOxygen() const
{
    return useOxygenBottleInThisLevel && currentBottleFillPercentage <= 0.0f && !HoldsBottle();
}

int Oxygen::GetNumberofBottles() const
{
    return PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_OXYGENBOTTLE);
}

// The whole part counts full bottles and the fraction is one more, already opened: 2.5 gives three
// bottles and a fill of 0.5. A plain 2 gives two bottles and a fill of 0; the next Update raises
// that to 1 without removing a bottle, because the previous fill was not above 0.
void Oxygen::SetBottleCountTo(float amount)
{
    // Script values are outside input: no negative count, no count past any level's need.
    amount = amount == amount ? std::clamp(amount, 0.0f, static_cast<float>(MAX_BOTTLES)) : 0.0f;
    int count = static_cast<int>(amount);
    const float fraction = amount - static_cast<float>(count);
    if (fraction > Math::FLOAT_EPSILON)
        ++count;
    PlayerInventory::Instance().SetItemCount(PlayerInventory::ITEM_OXYGENBOTTLE, count, true);
    currentBottleFillPercentage = fraction;
}
