/*
 * Throws the grabber and brings it back, as a cycle of idle, flying forward, grabbed and flying
 * backward. LaunchAttack fills controlledShot, and Update then moves that one shot each frame
 * through the method for the current state. EndAttackControl merely raises shouldEnd, which the
 * forward and grabbed states read when they are ready to turn back. A band is kept stretched
 * between the shot and the weapon's tip meanwhile. EndShot clears the shared shot state and makes
 * the next throw possible.
 */
#include "Game/Player/Weapon/Grabber.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Distance.h"

#include <algorithm>
#include <cmath>

Grabber::Grabber() : RangedWeapon(MODEL_FILE, "Grabber", nullptr)
{
    glowEffect = MultiParticleSystemEffects::EFFECT_GRABBER;
    glowEffectIndex = 4;
}

void Grabber::Serialize(Serializer* serializer, const char*)
{
    serializer->Section("Grabber", "Unknown");
    RangedWeapon::Serialize(serializer, "Unknown");
    serializer->Update("flyingBackSpeed", &flyingBackSpeed);
    serializer->Update("minimumFlyingTime", &minimumFlyingTime);
    serializer->Update("mminimumHitRange", &minimumHitRange);
    serializer->SectionEnd();
}

// Looks the band up on first use and keeps it. While none exists the result is null and the next
// call tries again, so callers have to test it.
EnergyTransfer* Grabber::Band()
{
    if (energyTransfer == nullptr)
        energyTransfer = VisualFxSensing::Instance().energyTransfer;
    return energyTransfer;
}

// The entity type is tested first because the cast to Enemy is valid only for enemies. The listed
// bosses send the grabber back.
bool Grabber::CanBeCaught(GhostEntity* entity)
{
    if (entity->entityType != GhostEntity::ENTITY_ENEMY)
        return false;
    switch (static_cast<Enemy*>(entity)->GetType())
    {
    case EnemySettings::ENEMY_WALLBOSS:
    case EnemySettings::ENEMY_WALLBOSS2:
    case EnemySettings::ENEMY_SHADOWBOSS:
    case EnemySettings::ENEMY_PASSBOSS:
    case EnemySettings::ENEMY_CAMPBOSS:
    case EnemySettings::ENEMY_SUMMITBOSS:
        return false;
    default:
        return true;
    }
}

// Keeps the band's flag equal to the weapon's, so change it through here. A new throw clears it.
void Grabber::DoDamageOnReturn(bool on)
{
    doDamageOnReturn = on;
    if (EnergyTransfer* band = Band())
        band->doDamage = on;
}

void Grabber::TellAccount(const char* what, const Vector3& at, const GhostEntity* entity)
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    // A null entity, or one that is no GameElement, gives null here and is noted without a name.
    const auto* element = dynamic_cast<const GameElement*>(entity);
    const char* name = element != nullptr && element->GetName() != nullptr ? element->GetName() : "";
    account.Note(String::Create("grabber %s%s%s at (%.2f, %.2f, %.2f)", what, name[0] != '\0' ? " " : "",
                                name, static_cast<double>(at.x), static_cast<double>(at.y),
                                static_cast<double>(at.z))
                     .c_str());
}

bool Grabber::LaunchAttack(bool, const Vector3& start, const Vector3& direction, GhostEntity* target)
{
    if (state != STATE_IDLE || !CanLaunchAttack())
        return false;
    hit = false;
    DoDamageOnReturn(false);
    grabbedEntity = nullptr;
    StartShot(target);
    controlledShot = Shot();
    controlledShot.active = true;
    controlledShot.position = start;
    controlledShot.direction = direction;
    entityHit = false;
    PlaySoundFar(SOUND_SHOOT_ZAPPER);
    StartControlSound();
    GhostEntity* entity = nullptr;
    Vector3 point;
    // The whole range is tested against level and props once, at the throw. The flight later
    // compares its path with this stored point only, so a prop that moves in between is not
    // noticed.
    if (TestShotForHit(start, start + direction * range, entity, HITOBJECT_STATIC_PROPS | HITOBJECT_LEVEL,
                       shotAtEntity, &point) != HITOBJECT_NONE)
    {
        controlledShot.levelHitOnEnd = true;
        controlledShot.levelHitPosition = point;
    }
    // The small offset keeps the two points apart when there is no gun model and both would be the
    // start.
    if (EnergyTransfer* band = Band())
        band->StartRipping(start, (gunModel != nullptr ? gunModel->GetPosition() : start) + direction * 0.01f);
    addedParticles = true;
    state = STATE_FLYING_FORWARD;
    flyingTimer = 0.0f;
    TellAccount("thrown", start, target);
    return true;
}

void Grabber::EndAttackControl()
{
    // A request made while idle has to be dropped: LaunchAttack does not clear shouldEnd, so it
    // would cut the next throw short.
    if (state != STATE_IDLE)
        shouldEnd = true;
}

// Leaves doDamageOnReturn alone, since UpdateFlyingBackward still reads it after this call.
void Grabber::EndShot()
{
    shotAtEntity = nullptr;
    StopControlSound();
    if (EnergyTransfer* band = Band())
    {
        band->StopRipping();
        band->Relax(0.0f);
    }
    controlledShot.active = false;
    grabbedEntity = nullptr;
    shouldEnd = false;
    hit = false;
    state = STATE_IDLE;
}

void Grabber::Reset()
{
    RangedWeapon::Reset();
    EndShot();
}

void Grabber::Update(float dt)
{
    RangedWeapon::Update(dt);
    if (state != STATE_IDLE)
        UpdateShot(controlledShot, dt, shotAtEntity);
}

void Grabber::UpdateShot(Shot& shot, float dt, GhostEntity* target)
{
    // Runs before the shot moves, so the band gets the position reached in the previous frame.
    UpdateEnergyTransfer(shot, dt);
    switch (state)
    {
    case STATE_FLYING_FORWARD:
        UpdateFlyingForward(shot, dt, target);
        break;
    case STATE_GRABBED:
        UpdateGrabbed(shot, dt, target);
        break;
    case STATE_FLYING_BACKWARD:
        UpdateFlyingBackward(shot, dt, target);
        break;
    case STATE_IDLE:
        break;
    }
}

void Grabber::UpdateEnergyTransfer(Shot& shot, float)
{
    EnergyTransfer* band = Band();
    if (band == nullptr)
        return;
    const Vector3 tip = GetTipPosition();
    band->SetPositions(shot.position, tip);
    if (state == STATE_FLYING_BACKWARD)
    {
        band->Relax(0.1f);
        band->SetTension(0.0f, 0.1f);
        return;
    }
    // Squaring keeps the band slack near the hand: half of maxRange gives a tension of 0.25, the
    // full range 1. Without a maxRange the tension is full.
    const float stretch = maxRange > 0.0f ? (shot.position - tip).Length() / maxRange : 1.0f;
    band->SetTension(std::clamp(stretch * stretch, 0.0f, 1.0f), 0.2f);
}

void Grabber::UpdateFlyingForward(Shot& shot, float dt, GhostEntity* target)
{
    flyingTimer += dt;
    // An early release is remembered in shouldEnd and takes effect once the minimum flying time
    // has passed.
    if (shouldEnd && flyingTimer > minimumFlyingTime)
    {
        state = STATE_FLYING_BACKWARD;
        return;
    }
    const Vector3 next = shot.position + shot.direction * shotSpeed * dt;
    // Ghosts closer to the start than minimumHitRange are passed through.
    if (shot.distance > minimumHitRange)
    {
        GhostEntity* entity = nullptr;
        Vector3 point;
        if (TestShotForHit(shot.position, next, entity, HITOBJECT_GHOSTENTITY, target, &point) ==
            HITOBJECT_GHOSTENTITY)
        {
            if (!CanBeCaught(entity))
            {
                state = STATE_FLYING_BACKWARD;
                TellAccount("turned back from", point, entity);
            }
            else
            {
                // Iterates over a copy, as a listener that adds or removes one during the call
                // would invalidate the loop.
                const std::vector<RangedWeaponListener*> told = listeners;
                for (RangedWeaponListener* listener : told)
                    listener->OnControlledWeaponHitGhostEntity(entity, point);
                grabbedEntity = entity;
                hit = true;
                TellAccount("caught", point, entity);
            }
        }
    }
    // Measured against this frame's whole path, so a fast shot cannot skip the point. The limit is
    // squared, about 0.32 units.
    if (shot.levelHitOnEnd && Distance::SqrDistance(shot.levelHitPosition, shot.position, next) < 0.1f)
        state = STATE_FLYING_BACKWARD;
    shot.position = next;
    shot.distance += dt * shotSpeed;
    if (shot.distance > range)
    {
        PlaySoundAt(SOUND_SHOOT_PUFF_OUT, shot.position);
        state = STATE_FLYING_BACKWARD;
        if (!hit)
            TellAccount("out of range", shot.position, nullptr);
    }
    // Comes last so that a catch wins over a wall or the end of the range reached in the same
    // frame.
    if (hit)
        state = STATE_GRABBED;
}

// The shot sticks to the caught entity until shouldEnd is raised; there is no time limit. Each
// effect has its own timer and so its own rate.
void Grabber::UpdateGrabbed(Shot& shot, float dt, GhostEntity*)
{
    if (hit && grabbedEntity != nullptr)
        shot.position = grabbedEntity->GetEntityPosition();
    EmitByRate(MultiParticleSystemEffects::EFFECT_GRABBER, 1, shot.position, hitParticlesTimer1, dt);
    EmitByRate(MultiParticleSystemEffects::EFFECT_GRABBER, 2, shot.position, hitParticlesTimer2, dt);
    if (shouldEnd)
        state = STATE_FLYING_BACKWARD;
}

void Grabber::UpdateFlyingBackward(Shot& shot, float dt, GhostEntity*)
{
    const Vector3 tip = GetTipPosition();
    Vector3 back = tip - shot.position;
    const float distance = back.Length();
    // At distance 0 the vector stays zero instead of being divided by zero.
    if (distance > 0.0f)
        back = back * (1.0f / distance);
    // Never past the hand: a long frame would otherwise circle it for good.
    shot.position = shot.position + back * std::min(dt * flyingBackSpeed, distance);
    // Within one unit of the tip counts as back: from 2.5 units away, a step of 2 leaves 0.5,
    // squared 0.25, and the shot ends.
    if ((shot.position - tip).SquaredLength() >= 1.0f)
        return;
    EndShot();
    state = STATE_IDLE;
    if (!doDamageOnReturn)
        return;
    // Cleared before the hit, so one return hurts the player once. The direction passed on is the
    // one the shot was flying in.
    DoDamageOnReturn(false);
    if (Player* player = Player::singletonPointer)
        player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, back, hitDoDamage);
}

void Grabber::Render(Technique* technique)
{
    // The active flag divides the drawing: the base class draws while there is no shot,
    // RenderShots while there is one.
    if (!controlledShot.active)
        RangedWeapon::Render(technique);
}

void Grabber::RenderShots(Technique* technique)
{
    if (controlledShot.active)
        RenderModelAt(technique, controlledShot.position, controlledShot.direction);
}
