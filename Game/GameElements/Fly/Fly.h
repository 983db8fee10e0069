#pragma once
// One fly of the swarms: it fades in at a start position, flies from random
// target to random target inside the active fly spaces, scatters from the
// player and fades out again. The fly manager owns and steers every fly.

#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

class Fly
{
public:
    enum FlyState
    {
        STATE_MOVING_TO_TARGET = 0,
        STATE_INACTIVE = 1,
        STATE_FLEE = 2,
    };
    enum FadeDirection
    {
        FD_CONSTANT = 0,
        FD_IN = 1,
        FD_OUT = 2,
    };

    // The body the flies keep away from: a vertical segment of this height
    // above the player's position.
    static constexpr float PLAYER_HEIGHT = 1.8f;

    virtual ~Fly() = default;

    void Update(float dt);
    void FadeIn();
    void FadeOut() { fadeDirection = FD_OUT; }
    // Fading in, or not inactive and not fully faded out.
    bool IsActive() const;
    bool IsFullyFadedIn() const;

    // A new random target (and the colour of the space it lies in).
    void PickTarget();
    // Steers towards the target: smoothed with the old heading, then randomised.
    void CalcDirectionToTarget();
    // Flees from the player's body when closer than the avoid distance, else
    // a fleeing fly returns to its normal speed.
    void AvoidPlayer(const Vector3& playerPosition);
    // v plus a random offset of the randomise factor, normalised; a result
    // of zero length keeps `fallback`.
    static Vector3 Randomize(const Vector3& v, const Vector3& fallback);

    FlyState state = STATE_INACTIVE;
    Vector3 position = Vector3::ZERO;
    Vector3 direction = Vector3::ZERO;
    Vector3 target = Vector3::ZERO;
    float currentSpeed = 0.0f;
    Color color = Color::WHITE;
    float fade = 0.0f;
    FadeDirection fadeDirection = FD_CONSTANT;
    // Host addition: the heading across the screen last drawn, kept for a
    // fly that heads straight along the view.
    Vector3 screenHeading = Vector3::X_AXIS;
};
