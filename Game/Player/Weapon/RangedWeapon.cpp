/*
 * Gives the ranged weapons their shared parts: the model, the magazine, a fixed pool of shots, the
 * hit test, and the effects and sounds. A derived weapon launches by calling StartShot and
 * StoreShot; Update then refills the magazine and hands each active shot to the virtual
 * UpdateShot, which can use StepFlyingShot for the movement. Hits leave through the registered
 * listeners. The pool is replaced whenever settings are read, so no pointer to a pooled shot may
 * be kept across a load.
 */
#include "Game/Player/Weapon/RangedWeapon.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"
#include "Library/File/Filename.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Ray.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <algorithm>
#include <cmath>

// A missing model is allowed: the later methods check gunModel and glowEmitter before they use
// them. The upgrade texture may be missing too, and an empowered weapon is then drawn with its
// normal look.
RangedWeapon::RangedWeapon(const char* modelPath, const char*, const char* upgradeTexturePath)
    : modelFile(modelPath != nullptr ? modelPath : "")
{
    if (modelPath != nullptr)
        gunModel = AssetManager::Instance().CreateGrannyModel(modelPath, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    if (gunModel != nullptr)
    {
        gunModel->CheckVertexUnit();
        glowEmitter = new MeshEmitter(gunModel);
        if (const Mesh* mesh = gunModel->GetMesh(0))
            if (mesh->GetBatchCount() > 0)
                if (const BaseMaterial* material = mesh->GetBatchMaterial(0))
                    if (material->GetTextureCount() > 0 && material->GetTexture(0) != nullptr)
                    {
                        normalTexture = material->GetTexture(0);
                        // The weapon takes its own reference here, which the destructor gives
                        // back.
                        normalTexture->AddReference();
                    }
        // The largest y of the first bone's box serves as the blade length, which GetTipPosition
        // uses to reach the tip.
        if (const GrannyMeshTemplate* mesh = gunModel->GetMeshTemplate(0))
            if (mesh->GetBoneBindingCount() > 0)
                length = mesh->GetBoneBindingOBBMax(0).y;
    }
    if (upgradeTexturePath != nullptr && *upgradeTexturePath != '\0')
        upgradedTexture = TextureManager::Instance().Load(upgradeTexturePath, 1, false, true, false,
                                                          REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    propAttributes = new PropAttributes();
    AllocateShots(maxUncontrolledShots);
}

RangedWeapon::~RangedWeapon()
{
    if (normalTexture != nullptr)
        normalTexture->RemoveReference();
    if (upgradedTexture != nullptr)
        upgradedTexture->RemoveReference();
    delete gunModel;
    delete glowEmitter;
    delete propAttributes;
    delete[] uncontrolledShots;
}

void RangedWeapon::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("RangedWeapon", name);
    serializer->Update("ShotSpeed", &shotSpeed);
    serializer->Update("Range", &range);
    serializer->Update("hit make physical", &hitMakePhysical);
    serializer->Update("hit damage", &hitDoDamage);
    serializer->Update("shot cooldown time", &shotCooldownTime);
    serializer->Update("knockback distance", &knockbackDistance);
    serializer->Update("magazin size", &magazinSize);
    serializer->Update("magazin regenerate time", &magazinRegenerateTime);
    serializer->Update("power up speed up", &powerUpSpeedUp);
    serializer->Update("recoil time", &recoilTime);
    serializer->Update("muzzle flash color", &muzzleFlashColor);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The pool is twice the magazine: a magazine beyond it would write past the pool.
    if (magazinSize < 0 || magazinSize > MAX_SHOT_POOL / 2)
    {
        const int kept = std::clamp(magazinSize, 0, MAX_SHOT_POOL / 2);
        Error("RangedWeapon '%s': \"magazin size\" %d is outside 0..%d; %d is used\n", name ? name : "",
              magazinSize, MAX_SHOT_POOL / 2, kept);
        magazinSize = kept;
    }
    // Reading settings also refills the magazine and drops any shots in flight. A magazine of 3
    // gives a pool of 6, so shots still flying from one magazine leave room for the next.
    currentMagazin = magazinSize;
    magazinRegenerateTimer = magazinRegenerateTime;
    AllocateShots(2 * magazinSize);
}

// Frees the old slots with all their shots. A count of zero leaves a null pool, which is fine
// because every loop over it is bounded by maxUncontrolledShots.
void RangedWeapon::AllocateShots(int count)
{
    delete[] uncontrolledShots;
    maxUncontrolledShots = std::clamp(count, 0, MAX_SHOT_POOL);
    uncontrolledShots = maxUncontrolledShots > 0 ? new Shot[static_cast<size_t>(maxUncontrolledShots)] : nullptr;
}

RangedWeapon::Shot* RangedWeapon::FindFreeShot()
{
    for (int i = 0; i < maxUncontrolledShots; ++i)
        if (!uncontrolledShots[i].active)
            return &uncontrolledShots[i];
    return nullptr;
}

int RangedWeapon::CountActiveShots() const
{
    int count = 0;
    for (int i = 0; i < maxUncontrolledShots; ++i)
        count += uncontrolledShots[i].active ? 1 : 0;
    return count;
}

// The direction must have unit length: StepFlyingShot multiplies it by the step and adds the same
// step to the distance flown, so another length would make the range wrong.
bool RangedWeapon::StoreShot(const Vector3& start, const Vector3& direction, bool levelHitOnEnd,
                             const Vector3& levelHitPosition)
{
    Shot* shot = FindFreeShot();
    if (shot == nullptr)
    {
        Warning("%s: no free shot slot of %d; the shot is dropped\n", GetClassName(), maxUncontrolledShots);
        return false;
    }
    *shot = Shot();
    // The slot was just overwritten with a fresh Shot, so the distance and particle timers of its
    // last use do not carry over.
    shot->active = true;
    shot->position = start;
    shot->direction = direction;
    shot->levelHitOnEnd = levelHitOnEnd;
    shot->levelHitPosition = levelHitPosition;
    return true;
}

// Moves a shot by one step in a fixed order: ghosts and hurting objects first, then the stored
// level point, then the range. drawDeflection is called only for a bounce and must not be null.
// The shot is updated in place, and its slot is free again once the result is anything but
// SHOT_FLYING.
RangedWeapon::ShotStep RangedWeapon::StepFlyingShot(Shot& shot, float dt, Deflection (*drawDeflection)())
{
    const float step = shotSpeed * dt;
    Vector3 next = shot.position + shot.direction * step;
    GhostEntity* entity = nullptr;
    Vector3 point;
    const HitType kind = TestShotForHit(shot.position, next, entity, HITOBJECT_GHOSTENTITY | HITOBJECT_HURT_AND_REFLECT,
                                        shotAtEntity, &point);
    bool ended = false;
    if (kind == HITOBJECT_GHOSTENTITY)
    {
        // Listeners are told while the shot still counts as active, so CountActiveShots includes
        // it during the call.
        ReportUncontrolledHit(entity, point);
        shot.active = false;
        ended = true;
    }
    else if (kind == HITOBJECT_HURT_AND_REFLECT)
    {
        const Vector3 back = shot.direction * -1.0f;
        const Deflection deflection = drawDeflection();
        // For a level flight this axis is at right angles to the way back: a shot along (0, 0, 1)
        // gives back (0, 0, -1) and axis (-1, 0, 0). For a vertical flight the axis lies along
        // back, and the tilt changes nothing.
        Vector3 axis(back.z, back.y, -back.x);
        Vector3 turned = back;
        if (axis.SquaredLength() > 0.0f)
        {
            axis.Normalize();
            turned = Quaternion(axis, deflection.tilt) * turned;
        }
        // The tilt has to come first. Spinning around back moves only a direction that already
        // leans away from it, so with no tilt the shot returns the way it came.
        turned = Quaternion(back, deflection.spin) * turned;
        turned.Normalize();
        shot.direction = turned;
        // The whole step is taken again from the old position, so the shot does not enter the
        // object that turned it.
        next = shot.position + shot.direction * step;
    }
    // The limit is a squared distance, so the stored point counts when it lies within about 0.32
    // of this step: 0.3 away gives 0.09 and hits, 0.4 gives 0.16 and does not. A shot that has
    // just struck a ghost is no longer active and cannot also report the level.
    if (shot.active && shot.levelHitOnEnd &&
        Distance::SqrDistance(shot.levelHitPosition, shot.position, next) < 0.1f)
    {
        ReportUncontrolledLevelHit(shot.levelHitPosition);
        shot.active = false;
        ended = true;
    }
    shot.position = next;
    shot.distance += step;
    // A hit on the step that passes the range is still a hit, so this check comes before the
    // range.
    if (ended)
        return SHOT_HIT;
    // With a range of 10 and steps of 2, the shot still flies at 10 and ends at 12.
    if (shot.distance > range)
    {
        shot.active = false;
        return SHOT_OUT_OF_RANGE;
    }
    return SHOT_FLYING;
}

String RangedWeapon::Describe() const
{
    return String::Create("%s: model %s, magazine %d, pool %d", GetClassName(),
                          gunModel != nullptr ? Filename::GetFilenameNoPath(modelFile.c_str()).c_str() : "none",
                          magazinSize, maxUncontrolledShots);
}

// Spends a shot without checking the magazine or the cooldown, so the caller must ask
// CanLaunchAttack first.
void RangedWeapon::StartShot(GhostEntity* target)
{
    shotAtEntity = target;
    shotCooldownTimer = shotCooldownTime;
    --currentMagazin;
}

// Refills only while the weapon is active, but the cooldown and the shots in flight go on after it
// is put away. The effects at the hand come last and need an active weapon.
void RangedWeapon::Update(float dt)
{
    bool charged = false;
    if (isActive && currentMagazin < magazinSize)
    {
        // The timer counts down to the next charge, and an empowered weapon counts faster: a
        // speed-up of 2 halves the wait.
        magazinRegenerateTimer -= dt * (isEmpowered ? powerUpSpeedUp : 1.0f);
        if (magazinRegenerateTimer <= 0.0f)
        {
            ++currentMagazin;
            // Adding keeps the overshoot. With a time of 2, a timer of 0.1 and a step of 0.25 it
            // goes to -0.15 and then to 1.85. At most one charge is gained per call.
            magazinRegenerateTimer += magazinRegenerateTime;
            charged = true;
        }
    }
    if (shotCooldownTimer > 0.0f)
        shotCooldownTimer -= dt;
    for (int i = 0; i < maxUncontrolledShots; ++i)
        if (uncontrolledShots[i].active)
            UpdateShot(uncontrolledShots[i], dt, nullptr);
    if (!isActive)
        return;
    // The step that fills the magazine skips the charging effect and shows only the charged one.
    if (currentMagazin < magazinSize)
        ShowChargingEffect(dt);
    if (charged)
        ShowChargedEffect();
    if (currentMagazin > 0)
        ShowGlowEffect(dt);
}

// The second value is the part of the wait still left, so it falls from 1 to 0 as the charge
// nears: a timer of 0.5 out of 2 gives 0.25.
void RangedWeapon::GetCurrentAmmo(float& loaded, float& regenerating) const
{
    loaded = static_cast<float>(currentMagazin);
    // Without a regeneration time there is nothing to wait for.
    regenerating = magazinRegenerateTime > 0.0f
                       ? std::clamp(magazinRegenerateTimer / magazinRegenerateTime, 0.0f, 1.0f)
                       : 1.0f;
}

// Fills the magazine and forgets the target, but leaves shots in flight and the cooldown alone.
void RangedWeapon::Reset()
{
    shotAtEntity = nullptr;
    currentMagazin = magazinSize;
    magazinRegenerateTimer = magazinRegenerateTime;
}

void RangedWeapon::SetMatrix(const Matrix4& matrix)
{
    if (gunModel != nullptr)
        gunModel->SetMatrix(matrix);
}

// Takes out one entry; a listener that is not registered is ignored.
void RangedWeapon::UnregisterRangedWeaponListener(RangedWeaponListener* listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

// Works from the player's weapon bone and not from gunModel, whose matrix RenderModelAt overwrites
// when it draws flying shots. Without a player the tip is measured from the world origin.
Vector3 RangedWeapon::GetTipPosition() const
{
    Vector3 position = Vector3::ZERO;
    Quaternion rotation = Quaternion::IDENTITY;
    if (Player* player = Player::singletonPointer)
        player->GetAttachmentData(player->GetModel(), Player::ATTACHMENT_WEAPON_BONE, position, rotation);
    return position + rotation * Vector3::Z_AXIS * (length + lengthCorrection);
}

void RangedWeapon::Render(Technique* technique)
{
    if (gunModel == nullptr)
        return;
    // Techniques live until the program ends: made when first drawn, not for every weapon object.
    if (propAttributes->GetTechnique() == nullptr)
        propAttributes->SetTechnique(0.0f, -1.0f, "LitVertexColorsTechnique", "SetBlending=true;AlphaTest=true");
    if (!isEmpowered || upgradedTexture == nullptr)
    {
        gunModel->Render(technique);
        return;
    }
    RenderStatesBuffer buffer;
    // The texture is set before the lock, and the lock keeps the model's own material from
    // replacing it during the draw. The unlock must come before the buffer is reset, so that the
    // reset meets an unlocked state.
    buffer.Set(RenderStates::TEXTURE, upgradedTexture);
    RenderStatesCache::Lock(RenderStates::TEXTURE);
    gunModel->Render(technique);
    RenderStatesCache::Unlock(RenderStates::TEXTURE);
    buffer.Reset();
}

void RangedWeapon::RenderFlyingShots(Technique* technique)
{
    for (int i = 0; i < maxUncontrolledShots; ++i)
        if (uncontrolledShots[i].active)
            RenderModelAt(technique, uncontrolledShots[i].position, uncontrolledShots[i].direction);
}

// Ends shots silently: listeners are not told, and the magazine does not change. The control sound
// is stopped only if a shot was active.
void RangedWeapon::EndAllShots()
{
    for (int i = 0; i < maxUncontrolledShots; ++i)
        if (uncontrolledShots[i].active)
        {
            uncontrolledShots[i].active = false;
            StopControlSound();
        }
}

// Uses the one shared model, so its matrix stays at the last shot drawn. SetMatrix must place it
// again before the weapon in the hand is rendered.
void RangedWeapon::RenderModelAt(Technique* technique, const Vector3& at, const Vector3& direction)
{
    if (gunModel == nullptr)
        return;
    gunModel->SetMatrix(Matrix4(at, Quaternion(Math::MatrixFromVectorRotation(direction))));
    gunModel->Render(technique);
}

// ---- Effects ---------------------------------------------------------------------------------

float RangedWeapon::EmitRate(MultiParticleSystemEffects::Effects effect, unsigned index)
{
    GeParticleSystem* element = MultiParticleSystemEffects::Instance().GetParticleSystem(effect, index);
    if (element == nullptr || element->GetParticleSystem() == nullptr)
        return 0.0f;
    // This is the number of particles per second; a missing system counts as zero, so EmitByRate
    // then adds nothing.
    const FastParticleSystem* system = element->GetParticleSystem();
    return system->emitterSpeed * system->emitterSpeedFactor.ToFloat();
}

void RangedWeapon::EmitByRate(MultiParticleSystemEffects::Effects effect, unsigned index, const Vector3& at,
                              float& accumulator, float dt, VectorEmitter* emitter)
{
    // The fraction is carried between calls so that slow rates still emit. At 30 per second and
    // steps of 0.05 each call adds 1.5: the first emits 1 and keeps 0.5, the second reaches 2 and
    // emits 2.
    accumulator += dt * EmitRate(effect, index);
    const float whole = std::floor(accumulator);
    // Written this way round, the test also stops on a value that is not a number.
    if (!(whole >= 1.0f))
        return;
    accumulator -= whole;
    // No null check is needed as long as the accumulator starts below 1. Each call leaves it below
    // 1, so only a positive rate can bring it here, and that needs an existing system.
    GeParticleSystem* element = MultiParticleSystemEffects::Instance().GetParticleSystem(effect, index);
    // For 3 particles at a speed of 40 the intensity is 3.5 / 40 = 0.0875, which multiplies back
    // to 3.5 and is cut to 3. A speed of zero would divide by zero.
    const float speed = element->GetParticleSystem()->emitterSpeed;
    if (!(speed > 0.0f))
        return;
    // The effects emit the truncated intensity times the emitter speed: half a
    // particle more keeps the whole count from rounding down.
    MultiParticleSystemEffects::Instance().EmitSingleEffect(effect, index, at, (whole + 0.5f) / speed, emitter,
                                                            Vector3::ZERO);
}

void RangedWeapon::EmitBurst(MultiParticleSystemEffects::Effects effect, unsigned index, const Vector3& at,
                             VectorEmitter* emitter)
{
    MultiParticleSystemEffects::Instance().EmitSingleEffect(effect, index, at, 1.0f, emitter, Vector3::ZERO);
}

// Pulls every live particle of the effect to one point, so particles already emitted follow the
// moving hand instead of trailing behind. It moves the whole system, whoever emitted the
// particles.
void RangedWeapon::GatherParticles(MultiParticleSystemEffects::Effects effect, unsigned index, const Vector3& at)
{
    GeParticleSystem* element = MultiParticleSystemEffects::Instance().GetParticleSystem(effect, index);
    FastParticleSystem* system = element != nullptr ? element->GetParticleSystem() : nullptr;
    if (system == nullptr || !system->HasPool())
        return;
    for (unsigned i = 0; i < system->GetNumParticles(); ++i)
    {
        FastParticle& particle = system->particles[i];
        // Particles whose timer has run out are skipped.
        if (particle.timer <= 0.0f)
            continue;
        particle.positionX = at.x;
        particle.positionY = at.y;
        particle.positionZ = at.z;
    }
}

void RangedWeapon::ShowChargingEffect(float dt)
{
    const Vector3 tip = GetTipPosition();
    for (unsigned i = 0; i < 2; ++i)
    {
        // The normal effects are 0 and 1, the empowered ones 2 and 3. Both pairs share the two
        // accumulators, so a fraction carries over when the power-up starts or ends.
        const unsigned index = isEmpowered ? i + 2 : i;
        GatherParticles(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, index, tip);
        EmitByRate(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, index, tip, chargeEmitterTime[i], dt);
    }
}

void RangedWeapon::ShowChargedEffect()
{
    const Vector3 tip = GetTipPosition();
    GatherParticles(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, 4, tip);
    EmitBurst(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, 4, tip);
}

void RangedWeapon::ShowMisfireEffect()
{
    EmitBurst(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, 5, GetTipPosition());
}

void RangedWeapon::ShowGlowEffect(float dt)
{
    // A negative glowEffect means the weapon has no glow; the emitter is missing when the model
    // is.
    if (glowEmitter == nullptr || glowEffect < 0)
        return;
    // The emitter is built on the model and supplies the places, so the position passed is zero.
    EmitByRate(glowEffect, glowEffectIndex, Vector3::ZERO, glowEmitterTime, dt, glowEmitter);
}

// ---- Sounds and reports ----------------------------------------------------------------------

void RangedWeapon::PlaySoundAt(Sound sound, const Vector3& at)
{
    // Without a player or a sound controller the sound is simply skipped.
    if (Player* player = Player::singletonPointer; player != nullptr && player->soundController != nullptr)
        player->soundController->PlaySoundWithoutControl(sound, at, 1.0f, false);
}

void RangedWeapon::StartControlSound()
{
    if (Player* player = Player::singletonPointer; player != nullptr && player->soundController != nullptr)
        player->soundController->PlaySound(SOUND_SHOOT_CONTROL, false, 1.0f);
}

void RangedWeapon::StopControlSound()
{
    if (Player* player = Player::singletonPointer; player != nullptr && player->soundController != nullptr)
        player->soundController->StopSound(SOUND_SHOOT_CONTROL, 0.5f);
}

void RangedWeapon::ShowMuzzleFlash(const Vector3& direction) const
{
    if (Player* player = Player::singletonPointer)
        player->ShowMuzzleFlash(direction * -1.0f, muzzleFlashColor);
}

void RangedWeapon::ReportUncontrolledHit(GhostEntity* entity, const Vector3& point)
{
    // A listener may unregister while told.
    const std::vector<RangedWeaponListener*> told = listeners;
    // The copy also means that a listener removed by an earlier one is still called in this round,
    // so it must stay alive until the loop ends.
    for (RangedWeaponListener* listener : told)
        listener->OnUncontrolledWeaponHitGhostEntity(entity, point);
}

void RangedWeapon::ReportUncontrolledLevelHit(const Vector3& point)
{
    // Copied for the same reason as in ReportUncontrolledHit.
    const std::vector<RangedWeaponListener*> told = listeners;
    for (RangedWeaponListener* listener : told)
        listener->OnUncontrolledWeaponHitLevel(point);
}

// ---- The hit test ----------------------------------------------------------------------------

RangedWeapon::HitType RangedWeapon::TestShotForHit(const Vector3& start, const Vector3& end,
                                                   GhostEntity*& hitEntity, int flags,
                                                   GhostEntity* preferredTarget, Vector3* hitPosition)
{
    // Finds the nearest hit of the kinds named in flags. The entity is cleared at the start, but
    // hitPosition is written only on a hit, so callers must look at the returned kind before using
    // it.
    hitEntity = nullptr;
    HitType result = HITOBJECT_NONE;
    // Distances are compared squared, so this start value accepts hits up to about 31600 units
    // away.
    float best = 1.0e9f;
    // A later kind wins only when strictly nearer.
    auto offer = [&](float distance, const Vector3& point, HitType kind, GhostEntity* entity)
    {
        if (!(distance < best))
            return;
        best = distance;
        result = kind;
        hitEntity = entity;
        if (hitPosition != nullptr)
            *hitPosition = point;
    };
    const Vector3 segment = end - start;
    const float segmentLength = segment.Length();

    if (flags & HITOBJECT_GHOSTENTITY)
    {
        Vector3 point;
        // The preferred target is offered first, so it wins a tie and its second turn in the enemy
        // list changes nothing. A nearer enemy still beats it.
        if (preferredTarget != nullptr && preferredTarget->CanBeHit() &&
            preferredTarget->SegmentIntersectsEntity(start, end, &point))
            offer((preferredTarget->GetEntityPosition() - start).SquaredLength(), point, HITOBJECT_GHOSTENTITY,
                  preferredTarget);
        const EnemyManager& enemies = EnemyManager::Instance();
        const unsigned count = enemies.GetActiveEnemyCount();
        for (unsigned i = 0; i < count; ++i)
        {
            Enemy* enemy = enemies.GetActiveEnemy(i);
            if (enemy == nullptr || !enemy->CanBeHit() || !enemy->SegmentIntersectsEntity(start, end, &point))
                continue;
            // Enemies are ranked by their own position, while the point handed back is where the
            // line meets them. An enemy at distance 3 ranks as 9 and loses to a prop struck at
            // 2.5, which ranks as 6.25.
            offer((enemy->GetEntityPosition() - start).SquaredLength(), point, HITOBJECT_GHOSTENTITY, enemy);
        }
        // A segment without length gives the ray no direction, so the ray tests are left out.
        if (segmentLength > 0.0f)
        {
            const Ray ray(start, segment, segmentLength, true);
            if (GhostEntity* rippable = GhostEntity::GetNearestRippableIntersectingRay(ray, &point))
                offer((point - start).SquaredLength(), point, HITOBJECT_GHOSTENTITY, rippable);
        }
    }
    if ((flags & HITOBJECT_LEVEL) && segmentLength > 0.0f)
    {
        if (Level* level = World::Instance().activeLevel)
        {
            std::vector<Vector3> points;
            level->GetTrianglesIntersectingRay(points, Ray(start, segment, segmentLength, true));
            // Each crossing is offered, so the order in which the level returns them does not
            // matter.
            for (const Vector3& point : points)
                offer((point - start).SquaredLength(), point, HITOBJECT_LEVEL, nullptr);
        }
    }
    if (flags & HITOBJECT_STATIC_PROPS)
    {
        RaycastResult hit;
        if (Physics::Instance().FindFirstIntersection(start, end, hit, Physics::COLLISION_FILTER_STATIC_PROP))
            offer((hit.collisionPoint - start).SquaredLength(), hit.collisionPoint, HITOBJECT_STATIC_PROPS, nullptr);
    }
    // StepFlyingShot asks for this kind together with ghosts, so the nearer of the two decides
    // whether a shot strikes or bounces.
    if (flags & HITOBJECT_HURT_AND_REFLECT)
    {
        RaycastResult hit;
        if (Physics::Instance().FindFirstIntersection(start, end, hit, Physics::COLLISION_FILTER_HURT_AND_REFLECT))
            offer((hit.collisionPoint - start).SquaredLength(), hit.collisionPoint, HITOBJECT_HURT_AND_REFLECT,
                  nullptr);
    }
    return result;
}
