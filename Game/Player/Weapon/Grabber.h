#pragma once
// The tethered weapon: the blade flies out on a glowing band, catches an
// ordinary ghost and holds it while the player pulls, then flies back to the
// hand. Bosses and rippable elements turn it back.

#include "Game/Player/Weapon/RangedWeapon.h"

class EnergyTransfer;

class Grabber : public RangedWeapon
{
public:
    enum GrabberState
    {
        STATE_IDLE = 0,
        STATE_FLYING_FORWARD = 1,
        STATE_GRABBED = 2,
        STATE_FLYING_BACKWARD = 3,
    };

    static constexpr const char* MODEL_FILE = "<CP>\\Props\\Meshes\\Weapon_Ice_Axe_Nr_03.gr2";

    Grabber();

    const char* GetClassName() const override { return "Grabber"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    void Render(Technique* technique) override;
    void RenderShots(Technique* technique) override;
    bool LaunchAttack(bool controlled, const Vector3& start, const Vector3& direction, GhostEntity* target) override;
    // The fire button was released.
    void EndAttackControl() override;
    void Reset() override;
    void UpdateShot(Shot& shot, float dt, GhostEntity* target) override;

    // Ends the throw at once.
    void EndShot();
    void DoDamageOnReturn(bool on);
    void UpdateEnergyTransfer(Shot& shot, float dt);
    void UpdateFlyingForward(Shot& shot, float dt, GhostEntity* target);
    void UpdateGrabbed(Shot& shot, float dt, GhostEntity* target);
    void UpdateFlyingBackward(Shot& shot, float dt, GhostEntity* target);

    GrabberState state = STATE_IDLE;
    bool hit = false;
    GhostEntityReference grabbedEntity;
    Shot controlledShot;
    EnergyTransfer* energyTransfer = nullptr;
    // The band is fully tense at this distance.
    float maxRange = 7.0f;
    bool addedParticles = false;
    float minimumHitRange = 0.5f;
    float minimumFlyingTime = 0.3f;
    bool shouldEnd = false;
    float flyingTimer = 0.0f;
    float flyingBackSpeed = 30.0f;
    bool doDamageOnReturn = false;
    float hitParticlesTimer1 = 0.0f;
    float hitParticlesTimer2 = 0.0f;

private:
    // The sensing view's band, found when first needed.
    EnergyTransfer* Band();
    // Bosses and rippable elements are not caught.
    static bool CanBeCaught(GhostEntity* entity);
    // The run's account: "grabber thrown/caught NAME/... at (x, y, z)".
    static void TellAccount(const char* what, const Vector3& at, const GhostEntity* entity);
};
