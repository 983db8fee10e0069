#pragma once
// A flock of animated birds (by default vultures) circling above a spot.
// The group creates its birds, steers them every frame by a flocking rule
// (cohesion, alignment, a crude separation and a pull towards the group's
// position that swells and fades over time), keeps a few of them flapping
// and draws them all lit by the irradiance at the group's position.

#include "Library/GameElements/GameElement.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <vector>

class Boid;
class PropAttributes;

class BoidGroup : public GameElement
{
public:
    static constexpr int DEFAULT_CHARACTER_TYPE = 16; // the vulture
    static constexpr const char* DEFAULT_ANIMATION =
        "<CP>/Characters/Enemies/Animations/vulture/vulture_flap.gr2";
    // Neighbours closer than this are the boid itself (or on top of it).
    static constexpr float MIN_AVOID_DISTANCE = 0.1f;

    BoidGroup();
    ~BoidGroup() override;

    const char* GetClassName() const override { return "BoidGroup"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Rebuilds the flock.
    void Reset() override;
    // A new spot for a flock in flight: the birds leave for it.
    void SetPosition(const Vector3& position) override;
    void Update(float dt) override;
    void Render() override;

    // Distance between boids i and j at the last update.
    float GetDistance(int i, int j) const;
    const std::vector<Boid*>& GetBoids() const { return boids; }
    // Flaps started by the last update (host addition, for tests).
    int GetFlapsStarted() const { return flapsStarted; }

    int characterType = DEFAULT_CHARACTER_TYPE;
    String animationName = String(DEFAULT_ANIMATION);
    bool defaultPropAttributes = true;
    PropAttributes* propAttributes;
    int count = 10;
    Color fromColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Color toColor = Color::WHITE;
    int radius = 20;
    float MAX_SPEED = 5.0f;
    float SWARM_RADIUS = 7.0f;
    float GROUP_TARGET_FACTOR = 0.07f;
    float SWARM_TARGET_FACTOR = 0.2f;
    float SWARM_DIRECTION_FACTOR = 0.3f;
    float COLLISION_RADIUS = 3.0f;
    float AVOIDANCE_FACTOR = 1.0f;
    float MAX_Y_VELOCITY = 1.0f;
    int MAX_ANIMS = 2;
    float PERIOD_FACTOR = 0.5f;
    float AMPLITUDE_FACTOR = 0.25f;

    float totalTime = 0.0f;

private:
    void DeleteBoids();

    std::vector<Boid*> boids;
    std::vector<float> distanceList;
    int flapsStarted = 0;
};
