#pragma once
// The base of the enemies' ranged weapons.

// Least form until the enemy weapons are built: a shot to interrupt.
class EnemyRangedWeapon
{
public:
    virtual ~EnemyRangedWeapon() = default;
    virtual void InterruptShot() {}
};
