// The crosshair shows the current weapon's magazine: its size, the rounds in
// it and the share of the next round's regeneration still to run; a spent
// round keeps the health display up.
#include "Game/HUD/HudItems.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "tests/Game/Player/PlayerFixture.h"

#include <gtest/gtest.h>

namespace
{

class PlayerCrosshairTest : public PlayerTest
{
protected:
    PlayerCrosshairTest() { Hud::Instance().CreateItem(Hud::HUD_HEALTH_AND_CHARGE, "health"); }
};

TEST_F(PlayerCrosshairTest, ItShowsTheCurrentWeaponsMagazineAndASpentRoundKeepsTheHealthUp)
{
    HudCrossHair* crossHair = PlayerBaseState::crossHair;
    HudPlayerStatus* health = Hud::Instance().GetHealthBar();
    ASSERT_NE(crossHair, nullptr);
    ASSERT_NE(health, nullptr);
    player->currentLife = player->currentMaximumLife;
    const struct
    {
        Player::WeaponType slot;
        int size;
        int rounds;
        float timer;
        float regenerated;
        bool healthShown;
    } rows[] = {{Player::WEAPON_ROCKET_LAUNCHER, 5, 2, 0.2f, 0.25f, true},
                {Player::WEAPON_SHOTGUN, 3, 3, 0.8f, 1.0f, false},
                {Player::WEAPON_GUN, 4, 0, 1.2f, 1.0f, true}};
    for (const auto& row : rows)
    {
        RangedWeapon* weapon = player->GetRangedWeapon(row.slot);
        weapon->magazinSize = row.size;
        weapon->currentMagazin = row.rounds;
        weapon->magazinRegenerateTime = 0.8f;
        weapon->magazinRegenerateTimer = row.timer;
        player->activeWeaponIndex = row.slot;
        health->visibleTimer = 0.0f;
        Step(0.0f);
        EXPECT_EQ(crossHair->ammoCount, row.size) << row.slot;
        EXPECT_EQ(crossHair->currentAmmo, row.rounds) << row.slot;
        EXPECT_FLOAT_EQ(crossHair->regeneratedAmmo, row.regenerated) << row.slot;
        EXPECT_EQ(health->visibleTimer > 0.0f, row.healthShown) << row.slot;
    }

    // Without a weapon in the slot: one full round.
    RangedWeapon* kept = player->rangedWeapons[Player::WEAPON_GRABBER];
    player->rangedWeapons[Player::WEAPON_GRABBER] = nullptr;
    player->activeWeaponIndex = Player::WEAPON_GRABBER;
    Step(0.0f);
    player->rangedWeapons[Player::WEAPON_GRABBER] = kept;
    EXPECT_EQ(crossHair->ammoCount, 1);
    EXPECT_EQ(crossHair->currentAmmo, 1);
    EXPECT_FLOAT_EQ(crossHair->regeneratedAmmo, 0.0f);
}

} // namespace
