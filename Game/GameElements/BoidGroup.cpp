/*
 * Builds a flock from serialized settings and moves it by steering forces. Reading ends in Reset,
 * which sizes the distance table and creates the birds at random spots round the group's position.
 * Update then refills the table, steers one bird after another, advances their models and starts
 * new flaps; Render draws them all with one technique. The distance table is indexed with the
 * number of birds as its stride, so table and birds must be rebuilt together.
 */
#include "Game/GameElements/BoidGroup.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/GameElements/Boid.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, BoidGroup> registerBoidGroup("BoidGroup");

namespace
{
// Every boid's distances to every other are kept: a flock this large is a
// fault of the data.
constexpr int MAX_BOIDS = 256;

// The shortest turn of +Z onto the unit direction d; straight back is half a
// turn about Y.
Quaternion BoidHeadingRotation(const Vector3& d)
{
    Vector3 axis;
    float angle = 0.0f;
    Math::AxisAngleFromVectorRotation(Vector3::Z_AXIS, d, axis, angle);
    const float length = axis.Length();
    // A direction along Z, either way, leaves no usable axis, and dividing by its tiny length
    // would give garbage. The sign of d.z then tells the cases apart: (0, 0, 1) needs no turn, (0,
    // 0, -1) needs the half turn.
    if (length > Math::FLOAT_EPSILON)
        return Quaternion(axis * (1.0f / length), angle);
    return d.z < 0.0f ? Quaternion(Vector3::Y_AXIS, Math::PI) : Quaternion::IDENTITY;
}

// "birds NAME: N circle (x, y, z)", "birds NAME: N take off for (x, y, z)".
void ReportFlock(const BoidGroup& group, const char* what, const Vector3& spot)
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    account.Note(String::Create("birds %s: %u %s (%.1f, %.1f, %.1f)", group.GetName() ? group.GetName() : "",
                                static_cast<unsigned>(group.GetBoids().size()), what, spot.x, spot.y, spot.z)
                     .c_str());
}
} // namespace

BoidGroup::BoidGroup() : propAttributes(new PropAttributes(this))
{
    // Serialize configures these again for the characterType it has read, if the default
    // attributes are in use.
    CharacterManager::Instance().ConfigurePropAttributes(-1, *propAttributes);
}

BoidGroup::~BoidGroup()
{
    DeleteBoids();
    delete propAttributes;
}

void BoidGroup::DeleteBoids()
{
    for (Boid* boid : boids)
        delete boid;
    boids.clear();
}

void BoidGroup::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("BoidGroup", name);
    GameElement::Serialize(serializer, name);
    // The placement: the flock circles this spot.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->Hint("Character Type", CharacterManager::Instance().GetComboBoxString(false).c_str());
    serializer->Update("Character Type", &characterType);
    serializer->Update("Animation Name", animationName);
    PropAttributes::SerializeWithDefault(serializer, defaultPropAttributes, propAttributes);
    serializer->Update("Count", &count);
    serializer->Update("FromColor", &fromColor);
    serializer->Update("ToColor", &toColor);
    serializer->Update("Radius", &radius);
    serializer->Update("MAX_SPEED", &MAX_SPEED);
    serializer->Update("SWARM_RADIUS", &SWARM_RADIUS);
    serializer->Update("GROUP_TARGET_FACTOR", &GROUP_TARGET_FACTOR);
    serializer->Update("SWARM_TARGET_FACTOR", &SWARM_TARGET_FACTOR);
    serializer->Update("SWARM_DIRECTION_FACTOR", &SWARM_DIRECTION_FACTOR);
    serializer->Update("COLLISION_RADIUS", &COLLISION_RADIUS);
    serializer->Update("AVOIDANCE_FACTOR", &AVOIDANCE_FACTOR);
    serializer->Update("MAX_Y_VELOCITY", &MAX_Y_VELOCITY);
    serializer->Update("MAX_ANIMS", &MAX_ANIMS);
    serializer->Update("PERIOD_FACTOR", &PERIOD_FACTOR);
    serializer->Update("AMPLITUDE_FACTOR", &AMPLITUDE_FACTOR);
    serializer->SectionEnd();
    if (!reading)
        return;
    if (count < 0)
        count = 0;
    if (count > MAX_BOIDS)
    {
        Warning("BoidGroup %s: %d birds asked for, %d fly\n", GetName() != nullptr ? GetName() : "", count,
                MAX_BOIDS);
        // The capped value is stored in count itself, so writing the element later saves the cap
        // and not the number first read.
        count = MAX_BOIDS;
    }
    if (defaultPropAttributes)
        CharacterManager::Instance().ConfigurePropAttributes(characterType, *propAttributes);
    SetRotation(rotation);
    // Placed, not flown to: the flock is built here anew.
    GameElement::SetPosition(position);
    // Must come after the position is set and the count is limited, since Reset scatters the birds
    // round GetPosition().
    Reset();
}

void BoidGroup::Reset()
{
    GameElement::Reset();
    // count is a public field and can change without passing through Serialize, so it is limited
    // here again: 300 gives 256, -1 gives 0.
    const int n = std::max(0, std::min(count, MAX_BOIDS));
    // One float for each ordered pair, 65536 of them at the limit of 256 birds. Update and
    // GetDistance index it by boids.size(), which is n once the loop below is done.
    distanceList.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f);
    DeleteBoids();
    totalTime = 0.0f;
    flapsStarted = 0;
    if (n == 0)
        return;
    GrannyAnimation* flap = AssetManager::Instance().LoadGrannyAnimation(animationName.c_str(), nullptr, true);
    boids.reserve(static_cast<size_t>(n));
    const Vector3 centre = GetPosition();
    const float r = static_cast<float>(radius);
    for (int i = 0; i < n; ++i)
    {
        GrannyModel* model = CharacterManager::Instance().CreateModel(static_cast<unsigned>(characterType));
        // Each bird gets a model of its own, which it deletes, while the one loaded animation
        // serves them all.
        auto* boid = new Boid(model, flap);
        // The group steers and draws its birds; the container must not do it again.
        boid->SetStatus(STATUS_SKIP_CONTAINER, true);
        // The birds start in a flat box round the centre: with radius 20, x and z spread over -20
        // to 20 but y only over -5 to 5.
        const float x = r * (2.0f * Random::Unit() - 1.0f);
        const float y = 0.25f * r * (2.0f * Random::Unit() - 1.0f);
        const float z = r * (2.0f * Random::Unit() - 1.0f);
        boid->SetPosition(centre + Vector3(x, y, z));
        const float ax = Math::PI * Random::Unit();
        const float ay = Random::Unit() - 0.5f;
        const float az = Math::PI * Random::Unit();
        const Quaternion rotation(Matrix3::CreateRotation(ax, ay, az));
        boid->SetRotation(rotation);
        // The starting velocity is the look vector, so a new bird already flies the way it faces.
        boid->velocity = rotation.GetLookVector();
        const float u = Random::Unit();
        // One random u blends all channels, so the colour lies on the line between the two ends: u
        // = 0 gives fromColor, u = 1 gives toColor.
        Color color = fromColor * (1.0f - u) + toColor * u;
        color.alpha = 1.0f;
        boid->color = color;
        boids.push_back(boid);
    }
    ReportFlock(*this, "circle", centre);
}

void BoidGroup::SetPosition(const Vector3& position)
{
    // Compared before the base class stores the new position; afterwards the two would be equal.
    // The birds are not moved here: the pull towards GetPosition() in Update takes them there.
    const bool moved = !(position == GetPosition());
    GameElement::SetPosition(position);
    if (moved && !boids.empty())
        ReportFlock(*this, "take off for", position);
}

float BoidGroup::GetDistance(int i, int j) const
{
    const int n = static_cast<int>(boids.size());
    // A bad index gives 0, the same as a bird's distance to itself, so callers cannot tell the two
    // apart.
    if (i < 0 || j < 0 || i >= n || j >= n)
        return 0.0f;
    return distanceList[static_cast<size_t>(i + j * n)];
}

void BoidGroup::Update(float dt)
{
    totalTime += dt;
    flapsStarted = 0;
    const int n = static_cast<int>(boids.size());
    if (n == 0)
        return;
    // Distance is symmetric, so each pair is measured once and written to both cells: 10 birds
    // need 45 lengths. The whole table is filled before a bird moves, so the choice of neighbours
    // does not depend on the order of steering.
    for (int i = 0; i < n; ++i)
    {
        distanceList[static_cast<size_t>(i + i * n)] = 0.0f;
        for (int j = i + 1; j < n; ++j)
        {
            const float d = (boids[i]->GetPosition() - boids[j]->GetPosition()).Length();
            distanceList[static_cast<size_t>(i + j * n)] = d;
            distanceList[static_cast<size_t>(j + i * n)] = d;
        }
    }

    const Vector3 groupPosition = GetPosition();
    int animating = 0;
    // Birds are moved in place. A bird late in the list sees the new positions of those before it,
    // but the distances from the start of this update.
    for (int i = 0; i < n; ++i)
    {
        Boid& boid = *boids[i];
        if (boid.IsAnimating())
            ++animating;
        const Vector3 p = boid.GetPosition();
        int neighbours = 0;
        Vector3 positionSum = Vector3::ZERO;
        Vector3 lookSum = Vector3::ZERO;
        Vector3 avoid = Vector3::ZERO;
        for (int j = 0; j < n; ++j)
        {
            const float d = GetDistance(i, j);
            // Written as a negation so that a NaN distance is skipped as well. With a positive
            // SWARM_RADIUS the bird itself, at distance 0, passes and counts among its own
            // neighbours.
            if (!(d < SWARM_RADIUS))
                continue;
            const Boid& other = *boids[j];
            ++neighbours;
            positionSum += other.GetPosition();
            lookSum += other.GetRotation().GetLookVector();
            if (d > MIN_AVOID_DISTANCE && d < COLLISION_RADIUS)
            {
                const Vector3 diff = other.GetPosition() - p;
                // lookSum holds only the headings added up so far, those of neighbours 0 to j, so
                // the result depends on the order of the birds.
                const float ahead = diff.DotProduct(lookSum);
                // Only what lies ahead along the summed heading is avoided.
                if (ahead > 0.1f)
                    avoid = diff - lookSum * (ahead / lookSum.SquaredLength());
            }
        }
        // With no neighbours these defaults make the cohesion and alignment terms zero.
        Vector3 centre = p;
        Vector3 heading = Vector3::ZERO;
        if (neighbours > 0)
        {
            const float inv = 1.0f / static_cast<float>(neighbours);
            centre = positionSum * inv;
            heading = lookSum * inv;
        }
        // The bird's index shifts the phase, so the birds are not all pulled hardest at once. With
        // the default amplitude of 0.25 the factor swings between 0.75 and 1.25.
        const float wobble =
            1.0f + AMPLITUDE_FACTOR * std::sin(PERIOD_FACTOR * (static_cast<float>(i) + totalTime));
        // avoid points towards the neighbour's side, hence the minus sign to steer away from it.
        // The sum is an acceleration, scaled by dt below.
        const Vector3 steer = avoid * -AVOIDANCE_FACTOR + (centre - p) * SWARM_TARGET_FACTOR +
                              (groupPosition - p) * (GROUP_TARGET_FACTOR * wobble) + heading * SWARM_DIRECTION_FACTOR;
        Vector3 velocity = boid.velocity + steer * dt;
        // The climb is limited before the total speed; scaling down to MAX_SPEED afterwards only
        // shrinks y further, so both limits hold.
        velocity.y = std::max(-MAX_Y_VELOCITY, std::min(MAX_Y_VELOCITY, velocity.y));
        float speed = velocity.Length();
        // A bird with no velocity has no direction to face and keeps its last rotation.
        if (speed > 0.0f)
        {
            const Vector3 direction = velocity * (1.0f / speed);
            speed = std::min(speed, MAX_SPEED);
            velocity = direction * speed;
            boid.SetRotation(BoidHeadingRotation(direction));
        }
        boid.velocity = velocity;
        boid.SetPosition(p + velocity * dt);
    }

    for (Boid* boid : boids)
        boid->Update(dt);

    // No more picks than birds: a huge MAX_ANIMS would never end the loop.
    const int wanted = std::min(MAX_ANIMS, animating + n);
    // Each pick raises animating, even one that falls on a bird already flapping, so the loop ends
    // after at most n picks. With MAX_ANIMS 2 and none flapping there are two picks; if both hit
    // the same bird, only one flap starts.
    while (animating < wanted)
    {
        Boid* boid = boids[static_cast<size_t>(Random::Int(n))];
        if (!boid->IsAnimating())
        {
            boid->StartAnimation();
            ++flapsStarted;
        }
        ++animating;
    }
}

void BoidGroup::Render()
{
    if (boids.empty())
        return;
    const Color light = IrradianceVolume::GetIrradiance(GetPosition());
    // Prepared once for the whole flock, so all birds share the same light.
    Technique* technique = propAttributes->PrepareTechnique(&light, nullptr);
    if (technique == nullptr)
        return;
    const bool twoPasses = CharacterManager::Instance().NeedsSeparateAlphaRendering(characterType);
    for (Boid* boid : boids)
        if (GrannyModel* model = boid->GetModel())
            PropAttributes::RenderModel(model, technique, twoPasses);
}
