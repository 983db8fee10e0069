// The summit boss's body: its two capsule skeletons, the ten blades on the
// bone animator (spin, reach, touch damage, trails), the snow vortex, the
// wind and smash particles, the push after its death, and its drawing.
#include "Game/Enemy/SummitBoss.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/BoneAnimator.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/CharacterController/CharacterShape.h"
#include "Game/VisualFx/Shaders/AlphaBlendShader.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SummitBossBody
{
// Stands in for zero in this file: faders, timers and amounts at or below it count as nothing, and
// it replaces a zero divisor in the vortex.
constexpr float EPSILON = 1.1920929e-07f;

struct JointDef
{
    const char* bone;
    Vector3 offset;
};
struct ConnectionDef
{
    // Indexes into the joint table handed to BuildSkeleton alongside, so moving or inserting a
    // joint means renumbering the connections.
    unsigned j0, j1;
    float radius;
};

const JointDef swoopJoints[] = {
    {"bjRightClaw", {0.1f, 0.0f, 2.15f}},  {"bjRightClaw", {-0.7f, 0.0f, 0.1f}}, {"bjRightBicep", {-0.5f, 0.0f, 0.0f}},
    {"bjLeftClaw", {-0.1f, -0.05f, 1.62f}}, {"bjLeftClaw", {0.5f, 0.0f, 0.0f}},  {"bjLeftBicep", {0.5f, 0.2f, -0.3f}},
    {"bjHead", {0.0f, 1.1f, 0.0f}},         {"bjHead", {0.0f, 0.4f, 0.7f}},      {"bjSpine5", {0.0f, -0.8f, 0.0f}},
    {"bjSpine2", {0.0f, -0.6f, 0.0f}},      {"bjLower4", {0.0f, 0.55f, 0.0f}},   {"bjSlice8hub", {0.0f, 0.3f, 0.0f}},
};
// The arms meet through {2, 5}, bicep to bicep, while the chain from head to tail (6 to 11) stands
// apart from them. The radii are zero and the skeleton is built without collision, so these are
// bare lines.
const ConnectionDef swoopConnections[] = {{0, 1, 0.0f}, {1, 2, 0.0f}, {2, 5, 0.0f}, {3, 4, 0.0f},  {4, 5, 0.0f},
                                          {6, 7, 0.0f}, {7, 8, 0.0f}, {8, 9, 0.0f}, {9, 10, 0.0f}, {10, 11, 0.0f}};

// The order is fixed by its readers: joints 0-3 are the right arm, 4-7 the left, 8-12 the body.
// LAST_RIGHT_ARM_JOINT and LAST_LEFT_ARM_JOINT in the header name the ends of the arm ranges.
const JointDef hitJoints[] = {
    {"bjRightClaw", {0.3f, 0.0f, 2.15f}},   {"bjRightClaw", Vector3::ZERO}, {"bjRightForeArm", Vector3::ZERO},
    {"bjRightBicep", Vector3::ZERO},         {"bjLeftClaw", {-0.3f, -0.05f, 1.62f}}, {"bjLeftClaw", Vector3::ZERO},
    {"bjLeftForeArm", Vector3::ZERO},        {"bjLeftBicep", Vector3::ZERO}, {"bjHead", {0.0f, 0.8f, 0.0f}},
    {"bjHead", Vector3::ZERO},               {"bjSpine5", Vector3::ZERO},    {"bjSpine2", Vector3::ZERO},
    {"bjLower5", Vector3::ZERO},
};
// A connection's place in this table is also the index SetCollision passes to EnableCollision, so
// hitGroups must keep one entry for each row here, in the same order.
const ConnectionDef hitConnections[] = {{0, 1, 0.2f},  {1, 2, 0.5f},  {2, 3, 0.6f}, {4, 5, 0.2f},  {5, 6, 0.45f},
                                        {6, 7, 0.4f},  {8, 9, 0.9f},  {9, 10, 1.2f}, {10, 11, 1.0f}, {11, 12, 0.8f}};
// The group of each connection of the hit skeleton.
constexpr unsigned hitGroups[] = {1, 1, 1, 2, 2, 2, 4, 4, 4, 4};

constexpr float BLADE_SPIN = 3.2f;
constexpr float BLADE_SELF_ROTATION = 0.5f;
constexpr float BLADE_SELF_ROTATION_SWING = 10.0f;
// With BLADE_REACH_DISTANCE this sets how far the blades stretch: the extra is 2 - distance / 3,
// so 2 at the boss's centre, 1 at a distance of 3 and nothing from 6 outwards.
constexpr float BLADE_MAX_EXTRA_REACH = 2.0f;
constexpr float BLADE_REACH_DISTANCE = 3.0f;
constexpr float TOUCH_BOX_HALF = 0.4f;
constexpr float TOUCH_BOX_HEIGHT = 2.0f;
constexpr float VORTEX_GROUND_SEARCH = 1.0f;
constexpr float VORTEX_MIN_SQUARED = 0.2f;
constexpr float CONTACT_DISTANCE = 0.05f;
constexpr float CONTACT_DAMAGE = 0.05f;
constexpr float PUSH_SPEED = 1.5f;
constexpr float PUSH_CLEAR_DISTANCE = 3.5f;
constexpr float PUSH_HIT_DISTANCE = 1.0f;
constexpr float VISUAL_RADIUS = 0.4f;
constexpr float MOUTH_AHEAD = 0.5f;
constexpr float ELEMENT_FADE_FACTOR_SHADOW = 0.4f;
// The trail copies lie at t = 0.9, 0.8 and so on down to 0.2. More than nine steps would take t to
// zero or below.
constexpr int TRAIL_STEPS = 8;
constexpr float TRAIL_ALPHA = 0.7f;
constexpr float TRAIL_BLEND_WEIGHT = 0.5f;
// The engine's combiner codes the trails use.
constexpr int TRAIL_COLOR_OP = 4;
constexpr int TRAIL_COLOR_ARG = 4;

// The caller owns the skeleton returned; DestroyBody deletes both of them. Joints go in before
// connections because a connection refers to joints by their position in the table.
HelperSkeleton* BuildSkeleton(GrannyModel* model, std::span<const JointDef> joints,
                              std::span<const ConnectionDef> connections, bool collision)
{
    auto* skeleton = new HelperSkeleton(model);
    for (const JointDef& joint : joints)
        skeleton->AddJoint(joint.bone, joint.offset);
    for (const ConnectionDef& connection : connections)
        skeleton->ConnectJoints(connection.j0, connection.j1, connection.radius, collision);
    return skeleton;
}

// Blades count only with a rigid binding on the body: mesh i + 1.
Model::MeshBinding* BladeBinding(GrannyModel* model, int blade)
{
    // Mesh 0 is the body, so blade 0 is mesh 1 and a figure needs at least blade + 2 meshes.
    // Callers skip a blade on null, which makes a figure with fewer blades draw without them.
    if (model == nullptr || blade + 1 >= model->GetMeshCount())
        return nullptr;
    Model::MeshBinding* binding = model->GetMeshBinding(blade + 1);
    return binding != nullptr && binding->matrix != nullptr ? binding : nullptr;
}

Vector3 BoxCentre(const AABB& box)
{
    return (box.minVertex + box.maxVertex) * 0.5f;
}

// Sets the element's fader for the length of a draw.
class FaderAt
{
public:
    // Copies the whole fader, not just its value, so a fade in progress carries on afterwards from
    // where it stood. The object must stay in scope until the draw call has returned.
    FaderAt(Fader& fader_, float value) : fader(fader_), saved(fader_)
    {
        fader.SetFade(value);
    }
    ~FaderAt() { fader = saved; }
    // A copy would put the saved fader back a second time, possibly after the element's fade had
    // moved on.
    FaderAt(const FaderAt&) = delete;
    FaderAt& operator=(const FaderAt&) = delete;

private:
    Fader& fader;
    Fader saved;
};
} // namespace SummitBossBody

// ---- Construction -----------------------------------------------------------------------------

void SummitBoss::BuildBody()
{
    using namespace SummitBossBody;
    // Frees what an earlier build left, so building again does not leak the skeletons or the
    // animator.
    DestroyBody();
    GrannyModel* body = GetModel();
    swoopSkeleton = BuildSkeleton(body, swoopJoints, swoopConnections, false);
    hitSkeleton = BuildSkeleton(body, hitJoints, hitConnections, true);
    // The fresh hit skeleton starts with its ten connections switched off; they take part once a
    // later SetCollision call names their groups.
    SetCollision(COLLISION_NONE);
    boneAnimator = new BoneAnimator(body);
    for (int i = 0; i < NUM_BLADES; ++i)
    {
        Blade& blade = blades[i];
        char end[32];
        char hub[32];
        std::snprintf(end, sizeof end, "bjSlice%dend", i + 1);
        std::snprintf(hub, sizeof hub, "bjSlice%dhub", i + 1);
        blade.originalBladeRadius *= 0.5f;
        if (body == nullptr)
            continue; // no figure: nothing to turn
        // Three animations are registered for a blade: the turn of its end bone about the hub, its
        // reach, and the turn about itself. Their ids are kept because UpdateBlades rewrites the
        // last two through them every update.
        blade.animIdSpeed = boneAnimator->AddAnimatedBone(end, hub, BLADE_INFO_BONE, BLADE_SPIN * bladeRotationSpeeds[i],
                                                          BoneAnimator::MODE_ROTATE,
                                                          BoneAnimator::INFOBONE_TRANSLATE_X, 0.0f);
        blade.animIdRadius = boneAnimator->AddAnimatedBone(end, end, BLADE_INFO_BONE, blade.originalBladeRadius,
                                                           BoneAnimator::MODE_TRANSLATE_AXIS,
                                                           BoneAnimator::INFOBONE_TRANSLATE_Y, 0.0f);
        blade.animIdSelfRotate = boneAnimator->AddAnimatedBone(end, end, BLADE_INFO_BONE, BLADE_SELF_ROTATION,
                                                               BoneAnimator::MODE_ROTATE,
                                                               BoneAnimator::INFOBONE_TRANSLATE_Z, 0.0f);
    }
    fader.SetFade(1.0f);
    ComputeBoundingVolumes();
}

void SummitBoss::DestroyBody()
{
    // The pointers are nulled after deletion because the other methods here take null to mean
    // there is no body, and because BuildBody may come through here again.
    delete swoopSkeleton;
    swoopSkeleton = nullptr;
    delete hitSkeleton;
    hitSkeleton = nullptr;
    delete boneAnimator;
    boneAnimator = nullptr;
}

// Replaces the whole selection and does not add to it: a connection whose group is missing from
// the mask is switched off. With both arms, 1 | 2 = 3, connections 0-5 go on and 6-9 go off.
void SummitBoss::SetCollision(unsigned groups)
{
    if (hitSkeleton == nullptr)
        return;
    for (unsigned i = 0; i < std::size(SummitBossBody::hitGroups); ++i)
        hitSkeleton->EnableCollision(i, (groups & SummitBossBody::hitGroups[i]) != 0);
}

// Mesh 0 follows the first flag and meshes 1 to 10 the second; meshes beyond those are left as
// they were. DoRender uses this to draw body and blades in separate passes, then shows both again.
void SummitBoss::ChangeMeshVisibility(bool body, bool bladesShown)
{
    GrannyModel* figure = GetModel();
    if (figure == nullptr)
        return;
    for (int i = 0; i < figure->GetMeshCount() && i <= NUM_BLADES; ++i)
        figure->SetMeshVisible(i, i == 0 ? body : bladesShown);
}

// The bounding sphere's centre is an offset in the boss's own space, so it is turned with him
// before his position is added. The radius is cut to 0.4 of the full one, giving a tighter sphere
// than the bounding volume.
Sphere SummitBoss::GetVisualBoundingSphere() const
{
    const Sphere sphere = GetBoundingSphere();
    return Sphere(GetPosition() + GetRotation().Rotate(sphere.position),
                  sphere.radius * SummitBossBody::VISUAL_RADIUS);
}

// Finds the nearest crossing of the sphere's surface ahead of the start. A segment of no length
// misses, and on a miss the hit argument is left untouched.
bool SummitBoss::SegmentIntersectsBoundingSphere(const Vector3& from, const Vector3& to, Vector3* hit) const
{
    const Vector3 along = to - from;
    const float length = along.Length();
    if (length <= 0.0f)
        return false;
    const Sphere sphere = GetVisualBoundingSphere();
    // Where the ray from `from` enters the sphere, within the segment.
    const Vector3 direction = along / length;
    // along0 is how far along the ray the point closest to the centre lies, and squaredOff is that
    // point's squared distance from the centre. With the centre 5 straight ahead and a radius of
    // 2, squaredOff is 0, half is 2 and the entry lies at t = 3.
    const Vector3 toCentre = sphere.position - from;
    const float along0 = toCentre.DotProduct(direction);
    const float squaredOff = toCentre.SquaredLength() - along0 * along0;
    const float r2 = sphere.radius * sphere.radius;
    if (squaredOff > r2)
        return false;
    const float half = std::sqrt(r2 - squaredOff);
    float t = along0 - half;
    // A negative entry means the start is inside the sphere or past it. The exit is tried instead:
    // from inside it is positive and becomes the hit, while past the sphere it is negative too and
    // the next test rejects it.
    if (t < 0.0f)
        t = along0 + half;
    if (t < 0.0f || t > length)
        return false;
    if (hit != nullptr)
        *hit = from + direction * t;
    return true;
}

// ---- Blades -----------------------------------------------------------------------------------

void SummitBoss::UpdateBlades(float dt)
{
    using namespace SummitBossBody;
    bladesFader.Update(dt);
    bladeRadiusFader.Update(dt);
    const Player* player = Player::singletonPointer;
    const Vector3 playerAt = player != nullptr ? player->GetPosition() : GetPosition();
    const float distance = (playerAt - GetPosition()).Length();
    // Grows as the player comes near and is scaled by bladeRadiusFader, so the reach can be faded
    // out without changing the distance rule. At a distance of 3 with the fader at 0.5 the blades
    // reach 0.5 further.
    const float extra = std::clamp(BLADE_MAX_EXTRA_REACH - distance / BLADE_REACH_DISTANCE, 0.0f,
                                   BLADE_MAX_EXTRA_REACH) *
                        bladeRadiusFader.GetValue();
    if (boneAnimator != nullptr && boneAnimator->GetAnimatedBoneCount() > 0)
        for (Blade& blade : blades)
        {
            if (BoneAnimator::AnimInfo* reach = boneAnimator->GetAnimatedBone(blade.animIdRadius))
                reach->speedMultiplier = extra + blade.originalBladeRadius;
            const BoneAnimator::AnimInfo* spin = boneAnimator->GetAnimatedBone(blade.animIdSpeed);
            // The turn about itself follows the sine of the blade's current spin value, so its
            // speed swings between 0.5 and 10.5 over a round. Without a spin animation the sine is
            // 0 and the speed stays at 0.5.
            if (BoneAnimator::AnimInfo* self = boneAnimator->GetAnimatedBone(blade.animIdSelfRotate))
                self->speedMultiplier =
                    BLADE_SELF_ROTATION_SWING * std::fabs(std::sin(spin != nullptr ? spin->currentValue : 0.0f)) +
                    BLADE_SELF_ROTATION;
        }

    // Blades do not cut in stage 1, when faded out, or during the sweep and the smash.
    if (player != nullptr && currentStage >= 2 && bladesFader.GetValue() > EPSILON &&
        currentState != STATE2_SWEEP_ATTACK && currentState != STATE3_SMASH_MELEE)
    {
        // The player is taken as an upright box 0.8 wide and 2 high, standing on his position.
        const AABB box(Vector3(playerAt.x - TOUCH_BOX_HALF, playerAt.y, playerAt.z - TOUCH_BOX_HALF),
                       Vector3(playerAt.x + TOUCH_BOX_HALF, playerAt.y + TOUCH_BOX_HEIGHT, playerAt.z + TOUCH_BOX_HALF));
        GrannyModel* body = GetModel();
        const Matrix4 world = GetMatrix();
        for (int i = 0; body != nullptr && i < NUM_BLADES && i + 1 < body->GetMeshCount(); ++i)
        {
            const Vector3 centre = BoxCentre(body->GetMesh(i + 1)->GetAABoundingBox());
            // The blade's centre is tested as the line from its old to its current place, so a
            // fast blade cannot jump over the player between two updates. The stored matrices are
            // relative to the boss, hence the world matrix on both ends.
            const Vector3 before = (blades[i].oldBladePositions * world) * centre;
            const Vector3 now = (blades[i].currentBladePositions * world) * centre;
            if (box.Intersects(before, now))
            {
                OnPlayerTouchedBoss();
                // One touching blade is enough; the touch timeout just set would turn the others
                // away anyway.
                break;
            }
        }
    }
    UpdateSnowVortex(dt);
}

// Moves the live particles by hand before the system's own update: they circle the axis below the
// boss, drift outwards and are lifted near him. Both the emission and the whirl weaken with his
// height above the ground.
void SummitBoss::UpdateSnowVortex(float dt)
{
    using namespace SummitBossBody;
    FastParticleSystem* system = bladesParticles;
    if (system == nullptr || particleSettings == nullptr)
        return;
    const ParticleSettings& tuning = *particleSettings;
    const Vector3 at = GetPosition();
    float ground = at.y;
    // No ground within reach below counts as too high for the blades to whirl up snow.
    const bool overGround = EnemyUtil::GetGroundHeight(at, ground, VORTEX_GROUND_SEARCH, this);
    const Vector3 centre(at.x, ground, at.z);
    system->SetPosition(centre);
    // The height factor is 1 on the ground and falls to 0 at maxGroundDistance: with 50, a height
    // of 10 gives 1 - 10 / 50 = 0.8. It is also 0 without ground, which stops new particles and
    // the whirl while those alive live on.
    const float h = overGround && tuning.maxGroundDistance > 0.0f
                        ? std::clamp(1.0f - (at.y - ground) / tuning.maxGroundDistance, 0.0f, 1.0f)
                        : 0.0f;
    EmitParticles(system, dt * static_cast<float>(tuning.maxNumBladeParticles) * h);
    FastParticle* particles = system->particles;
    const float maxYDist = tuning.rotMaxYDist > 0.0f ? tuning.rotMaxYDist : EPSILON;
    for (unsigned i = 0; particles != nullptr && i < system->GetNumParticles(); ++i)
    {
        FastParticle& p = particles[i];
        // Slots whose timer has run out hold no live particle and are left alone.
        if (!(p.timer > 0.0f))
            continue;
        float rx = p.positionX - centre.x;
        float rz = p.positionZ - centre.z;
        // The floor of 0.2 keeps the turning angle finite near the axis. It also bounds the lift
        // test below: a suckUpMaxDistXZ under about 0.45, whose square is below 0.2, lifts
        // nothing.
        const float q = std::max(rx * rx + rz * rz, VORTEX_MIN_SQUARED);
        const float dy = p.positionY - at.y;
        // The angle for this step, in radians, falls with the squared distance from the axis and
        // with the height difference to the boss. With h = 1, dt = 0.02, a factor of 10 and dy =
        // 0, it is 0.2 at a distance of 1 and 0.05 at a distance of 2.
        const float a = std::clamp(1.0f - std::fabs(dy) / maxYDist, 0.0f, 1.0f) * h * dt * tuning.rotSpeedFactor / q;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // The outward push is tied to the angle, so a particle that does not turn does not drift
        // either. An angle of 0.2 with a force of 0.35 widens the radius by 7 percent.
        const float scale = 1.0f + tuning.centrifugalForce * a;
        const float nx = (rx * c - rz * s) * scale;
        const float nz = (rx * s + rz * c) * scale;
        rx = nx;
        rz = nz;
        p.positionX = centre.x + rx;
        p.positionZ = centre.z + rz;
        // The height window is measured from the boss and not from the ground, so the lift moves
        // up and down with him.
        if (q < tuning.suckUpMaxDistXZ * tuning.suckUpMaxDistXZ && dy > tuning.suckUpMinDistY &&
            dy < tuning.suckUpMaxDistY)
            p.positionY += dt * tuning.suckUpFactor;
        // The velocity turns by the same angle as the position but is not scaled, so the particle
        // keeps its speed and its course bends with the whirl.
        const float vx = p.velocityX * c - p.velocityZ * s;
        const float vz = p.velocityX * s + p.velocityZ * c;
        p.velocityX = vx;
        p.velocityZ = vz;
    }
    system->Update(dt);
}

// One cut, then a pause: touchTimeout must run down before the blades hurt again, and this method
// does not count it down. Half-faded blades do half the damage.
void SummitBoss::OnPlayerTouchedBoss()
{
    Player* player = Player::singletonPointer;
    if (touchTimeout > SummitBossBody::EPSILON || player == nullptr)
        return;
    Vector3 direction = player->GetPosition() - GetPosition();
    direction.Normalize();
    player->HitPlayer(Player::HITTYPE_SUMMITBOSS_BLADES, direction,
                      GetPlayerDamage(this, Player::HITTYPE_SUMMITBOSS_BLADES) * bladesFader.GetValue());
    touchTimeout = TOUCH_TIMEOUT;
}

// Two separate jobs: a light hit when the player's capsule comes within 0.05 of the hit skeleton,
// and, in stage 4, pushing him away from the collapsed boss while movePlayerAwayTimer runs.
void SummitBoss::TestCollision(float dt)
{
    using namespace SummitBossBody;
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    CharacterController* controller = player->characterController;
    if (hitSkeleton != nullptr && controller != nullptr && controller->GetCollisionObject() != nullptr)
    {
        Vector3 point;
        Vector3 normal;
        if (hitSkeleton->GetDistanceToCapsule(controller->GetCollisionObject(), point, normal) < CONTACT_DISTANCE)
        {
            // The player is thrown away from the point of contact rather than from the boss's
            // centre, so touching a claw pushes him off that claw. This hit does a twentieth of
            // the blade damage and does not consult touchTimeout.
            Vector3 away = player->GetPosition() - point;
            away.Normalize();
            player->HitPlayer(Player::HITTYPE_SUMMITBOSS_BLADES, away,
                              CONTACT_DAMAGE * GetPlayerDamage(this, Player::HITTYPE_SUMMITBOSS_BLADES));
        }
    }
    if (currentStage != 4 || !(movePlayerAwayTimer > 0.0f))
        return;
    movePlayerAwayTimer -= dt;
    Vector3 dir = player->GetPosition() - GetPosition();
    const float distance = dir.Length();
    // At a distance of exactly zero the direction stays zero, which avoids a division by zero; the
    // player is then not moved in this update.
    if (distance > 0.0f)
        dir = dir / distance;
    if (distance < PUSH_CLEAR_DISTANCE)
    {
        const Vector3 displacement = dir * (PUSH_SPEED * dt);
        // Without a ready controller the player is placed directly. Otherwise the controller makes
        // the move and the player takes over the position its shape ended at, so the two do not
        // drift apart.
        if (controller == nullptr || !controller->IsInit())
            player->SetPosition(player->GetPosition() + displacement);
        else if (controller->Move(displacement))
            player->SetPosition(controller->GetShape()->GetPosition());
        // Adds up the push asked for, not the way actually covered, so a player held back by an
        // obstacle still gathers distance.
        movePlayerAwayDistance += PUSH_SPEED * dt;
    }
    else if (movePlayerAwayDistance > PUSH_HIT_DISTANCE)
    {
        movePlayerAwayDistance = 0.0f;
        player->HitPlayer(Player::HITTYPE_PUSHED, dir, 0.0f);
    }
}

// Turns a fractional amount into whole particles so that the average rate holds at any frame rate.
// An amount of 3.2 gives 3 particles, and a fourth with a chance of 0.2; a steady 0.08 gives one
// in about every twelfth call.
void SummitBoss::EmitParticles(FastParticleSystem* system, float amount)
{
    using namespace SummitBossBody;
    if (system == nullptr || !(amount > EPSILON))
        return;
    const float whole = std::floor(amount);
    // The cap is applied while the value is still a float, because converting one too large for an
    // unsigned is undefined.
    unsigned count = static_cast<unsigned>(std::min(whole, static_cast<float>(FastParticleSystem::MAX_PARTICLES)));
    const float f = amount - whole;
    if (f > EPSILON && Random::Unit() <= f)
        ++count;
    if (count > 0)
        system->EmitParticles(count, nullptr);
}

void SummitBoss::UpdateWindParticles(float dt)
{
    if (windSuckParticles == nullptr || windBlowParticles == nullptr || particleSettings == nullptr)
        return;
    // The amounts come from the running wind state below, so the systems must not generate
    // particles of their own as well.
    windSuckParticles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    windBlowParticles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    float suck = 0.0f;
    float blow = 0.0f;
    GetRunningWindStrengths(suck, blow);
    // The boss's own position serves when there is no figure or the mouth bone was not found.
    Vector3 mouth = GetPosition();
    if (const GrannyModel* body = GetModel(); body != nullptr && mouthBoneIndex >= 0)
    {
        Matrix4 posed;
        body->GetPosedBoneMatrix(mouthBoneIndex, posed);
        // The point half a unit along the bone's z axis goes through the bone's pose into the
        // boss's space first, then into the world; the order of the two matrices matters.
        mouth = GetMatrix() * (posed * Vector3(0.0f, 0.0f, SummitBossBody::MOUTH_AHEAD));
    }
    windSuckParticles->SetPosition(mouth);
    windBlowParticles->SetPosition(mouth);
    if (suck > 0.0f)
        EmitParticles(windSuckParticles, static_cast<float>(particleSettings->windSuckParticlesEmitNumber) * suck * dt);
    // Updated even at zero strength, so particles already in the air finish their flight after the
    // wind has stopped.
    windSuckParticles->Update(dt);
    if (blow > 0.0f)
        EmitParticles(windBlowParticles, static_cast<float>(particleSettings->windBlowParticlesEmitNumber) * blow * dt);
    windBlowParticles->Update(dt);
}

void SummitBoss::UpdateSmashParticles(float dt)
{
    using namespace SummitBossBody;
    if (smashParticles == nullptr || particleSettings == nullptr)
        return;
    smashParticles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    Vector3 ground = Vector3::ZERO;
    const bool hitGround = GetRunningSmashGroundHit(ground);
    // Counts time on the ground over the whole smash, and emission ends once it passes
    // smashMaxEmitTime.
    if (hitGround)
        smashHitGroundTime += dt;
    smashParticles->SetPosition(ground);
    if (smashHitGroundTime > EPSILON && smashHitGroundTime <= particleSettings->smashMaxEmitTime)
        EmitParticles(smashParticles, particleSettings->smashEmitRate * dt);
    smashParticles->Update(dt);
    // The flag lets the wave start on the first update with ground contact and not again while the
    // contact lasts. It has to be cleared elsewhere before another smash can raise a wave.
    if (hitGround && !smashWaveStarted && smashWave != nullptr)
    {
        smashWaveStarted = true;
        smashWave->SetPosition(ground + Vector3::Y_AXIS * particleSettings->smashWaveYOffset);
        smashWave->SetActive(true);
    }
    // Runs whether or not the smash is still going, so a wave once started can spread to its end.
    if (smashWave != nullptr)
        smashWave->Update(dt);
}

// ---- Drawing ----------------------------------------------------------------------------------

void SummitBoss::Render()
{
    if (parameters->GetBool(ENEMY_PARAM_PAUSE))
        return;
    // The meshes are deformed before the shadow pass as well as the normal one, so the shadow
    // shows the same pose as the figure.
    if (GrannyModel* body = GetModel())
        body->DeformMeshes();
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        SummitBossBody::FaderAt faded(fader, SummitBossBody::ELEMENT_FADE_FACTOR_SHADOW * activeFader.GetValue());
        Enemy::Render();
        return;
    }
    Enemy::Render();
}

// Draws in a fixed order: body, blade trails, blades, weak spots, then particles and waves. Body
// and blades need passes of their own because the blades fade by bladesFader on top of the boss's
// activeFader.
void SummitBoss::DoRender()
{
    using namespace SummitBossBody;
    GrannyModel* body = GetModel();
    const bool lightning = currentState == STATE3_LIGHTNING;
    // During the lightning attack the snow is drawn before the effect's PreRender, and the
    // matching draw further down is skipped so that it does not appear twice.
    if (lightning)
    {
        if (bladesParticles != nullptr)
            bladesParticles->Render(nullptr);
        lightningFx.PreRender();
    }
    ChangeMeshVisibility(true, false);
    {
        FaderAt faded(fader, activeFader.GetValue());
        DoRenderModel();
    }
    ChangeMeshVisibility(false, true);
    // Keeps the blade matrices as they are drawn now. The trails below and the touch test in
    // UpdateBlades both read them.
    for (int i = 0; i < NUM_BLADES; ++i)
        if (const Model::MeshBinding* binding = BladeBinding(body, i))
            blades[i].currentBladePositions = *binding->matrix;

    // Trails give way as the lightning's effect grows; at a factor of 1 they are skipped
    // altogether.
    const float v = lightning ? 1.0f - lightningFx.GetEffectFactor() : 1.0f;
    Technique* trail = v > EPSILON && body != nullptr ? Technique::GetTechnique("AlphaBlendShader") : nullptr;
    if (trail != nullptr)
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        // The technique is fetched by name and may be shared with other drawing, so its weight is
        // put back once the trails are done.
        const float savedWeight = trail->blendWeight;
        trail->blendWeight = TRAIL_BLEND_WEIGHT;
        graphics.PushMatrix(MATRIXSTACK_WORLD);
        // The blade matrices are relative to the boss, so his matrix goes on the stack first and
        // each copy multiplies its own on top.
        graphics.MultMatrix(GetMatrix(), MATRIXSTACK_WORLD);
        const float base = v * TRAIL_ALPHA * activeFader.GetValue() * bladesFader.GetValue();
        RenderStatesBuffer begun;
        if (PropAttributes::BeginRender(trail, begun))
        {
            // From near the current place (brightest) back towards the previous one.
            for (int k = 0; k < TRAIL_STEPS; ++k)
            {
                const float t = 1.0f - 0.1f * static_cast<float>(k + 1);
                RenderStatesBuffer states;
                // The copy's opacity falls with t: with the faders at 1 and no lightning, the
                // first has 0.9 * 0.7 = 0.63 and the last 0.2 * 0.7 = 0.14.
                states.Set(RenderStates::COMBINER_CONSTANT, Color(1.0f, 1.0f, 1.0f, t * base), 0);
                // The see-through copies leave no depth behind, so they hide neither one another
                // nor the solid blades drawn after them.
                states.Set(RenderStates::ZWRITE, 0);
                states.Set(RenderStates::ZTEST, 1);
                states.Set(RenderStates::COMBINER_COLOROP, TRAIL_COLOR_OP, 0);
                states.Set(RenderStates::COMBINER_COLORARG2, TRAIL_COLOR_ARG, 0);
                for (int i = 0; i < NUM_BLADES; ++i)
                {
                    if (BladeBinding(body, i) == nullptr)
                        continue;
                    Matrix4 between;
                    Matrix4::Slerp(t, blades[i].oldBladePositions, blades[i].currentBladePositions, between);
                    graphics.PushMatrix(MATRIXSTACK_WORLD);
                    graphics.MultMatrix(between, MATRIXSTACK_WORLD);
                    body->GetMesh(i + 1)->Render(trail);
                    graphics.PopMatrix(MATRIXSTACK_WORLD);
                }
                states.Reset();
            }
            PropAttributes::EndRender(trail, begun);
        }
        // Stands outside the BeginRender branch because the push does too; the stack must balance
        // even when the technique refuses to begin.
        graphics.PopMatrix(MATRIXSTACK_WORLD);
        trail->blendWeight = savedWeight;
    }
    {
        FaderAt faded(fader, bladesFader.GetValue() * activeFader.GetValue());
        DoRenderModel();
    }
    // Shows all meshes again, since the visibility set for the passes would otherwise last beyond
    // this draw.
    ChangeMeshVisibility(true, true);
    RenderWeakSpots();
    if (!lightning && bladesParticles != nullptr)
        bladesParticles->Render(nullptr);
    if (currentState == STATE2_WINDBLOW_ATTACK)
    {
        if (windSuckParticles != nullptr)
            windSuckParticles->Render(nullptr);
        if (windBlowParticles != nullptr)
            windBlowParticles->Render(nullptr);
    }
    if (currentState == STATE3_SMASH_MELEE && smashParticles != nullptr)
        smashParticles->Render(nullptr);
    // Not tied to the smash state, unlike the smash particles above, so a wave still spreading
    // stays visible after the boss has moved on.
    if (smashWave != nullptr)
        smashWave->Render();
    lightningFx.Render();
}

void SummitBoss::DoRenderModel()
{
    // The enemy's own drawing lights the figure at the irradiance above it;
    // the lightning's glow tints that light.
    const Color before = lightOverrideColor;
    // DoRender comes through here twice, for the body and for the blades. Without saving and
    // restoring, the second call would start from the first one's tinted light.
    const float beforeFactor = lightOverrideFactor;
    Color irradiance =
        IrradianceVolume::GetIrradiance(GetVisualBoundingSphere().position + Vector3::Y_AXIS);
    lightningFx.ModulateIrradiance(irradiance);
    lightOverrideColor = irradiance;
    // Any glow at all makes the override count in full, so the tinted irradiance takes effect;
    // without glow the factor set before is kept.
    lightOverrideFactor = lightningFx.GetEffectFactor() > 0.0f ? 1.0f : beforeFactor;
    Enemy::DoRender();
    lightOverrideColor = before;
    lightOverrideFactor = beforeFactor;
}
