#pragma once
// Wind. Least form until the environment effects are built: the state the
// cameras read is kept as plain values.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

class WindSystem : public Singleton<WindSystem>
{
public:
    void Init() { CallTrace::Record("WindSystem::Init"); }
    void Exit() { CallTrace::Record("WindSystem::Exit"); }
    void OnLevelExit() { CallTrace::Record("WindSystem::OnLevelExit"); }
    void Update(float) { CallTrace::Record("WindSystem::Update"); }
    void Render2d() { CallTrace::Record("WindSystem::Render2d"); }

    float currentWindStrength = 0.0f;
    float currentWindStrengthExp = 0.0f;
    // Ground-plane vectors (x, z): the direction, and direction times strength
    // times the greatest wind speed.
    Vector2 direction = Vector2(0.0f, 0.0f);
    Vector2 windSpeedVector = Vector2(0.0f, 0.0f);
    Vector2 windBarrierDirection = Vector2(0.0f, 0.0f);
    // The strength from which the wind moves the player and the camera.
    float windInfluenceStrength = 0.0f;
    bool windBarrierActive = false;
    // Unit directions of the barrier's wind and of the wind.
    Vector3 windBarrierDirectionAsVector3 = Vector3::X_AXIS;
    Vector3 windDirectionAsVector3 = Vector3::X_AXIS;
};
