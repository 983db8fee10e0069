/*
 * Slides a snow texture over a surface through texture matrix 0. Begin gets the scale and offset
 * from CalcMatrix, which works them out from the game time, CalcSpeed and CalcDirection, and picks
 * the address mode by the gaps flag that comes back. End resets the matrix so that the next
 * material's coordinates are not moved.
 */
#include "Game/VisualFx/Shaders/SnowDriftShader.h"

#include "Game/Gameplay/WindSystem.h"
#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, SnowDriftShader> registerSnowDriftShader("SnowDriftShader");

constexpr float DRIFT_EPSILON = 1.1920929e-7f;

} // namespace

SnowDriftShader::SnowDriftShader()
{
    parameters.AddParameter("Scale", Vector2(1.0f, 1.0f), SCALE);
    parameters.AddParameter("Speed", 1.0f, SPEED);
    parameters.AddParameter("Interval", 0.0f, INTERVAL);
    parameters.AddParameter("Direction", Vector2(1.0f, 0.0f), DIRECTION);
    parameters.AddParameter("WindSpeedWeight", 0.0f, WIND_SPEED_WEIGHT);
    parameters.AddParameter("WorldRefDir", Vector2(0.0f, 0.0f), WORLD_REF_DIR);
}

float SnowDriftShader::WrapInto(float value, float lower, float upper)
{
    // A value that is not finite also gives lower, which keeps a NaN out of the wrapped offset.
    if (!(upper - lower != 0.0f) || !std::isfinite(value) || !std::isfinite(upper - lower))
        return lower;
    const float wrapped = Math::Wrap(value, lower, upper);
    return std::isfinite(wrapped) ? wrapped : lower;
}

float SnowDriftShader::CalcSpeed() const
{
    float speed = parameters.GetFloat(SPEED);
    const float weight = parameters.GetFloat(WIND_SPEED_WEIGHT);
    if (weight > DRIFT_EPSILON)
    {
        const float strength = WindSystem::Instance().currentWindStrength;
        // The weight blends from the plain speed to the speed times the wind strength: speed 2,
        // strength 3 and weight 0.5 give 2 + 0.5 * (6 - 2) = 4.
        speed = speed + std::min(weight, 1.0f) * (strength * speed - speed);
    }
    return speed;
}

Vector2 SnowDriftShader::CalcDirection() const
{
    Vector2 dir = parameters.GetVector2(DIRECTION);
    const Vector2 reference = parameters.GetVector2(WORLD_REF_DIR);
    const float length2 = reference.x * reference.x + reference.y * reference.y;
    // A reference no longer than 0.1 counts as not set, which also keeps the division below away
    // from zero.
    if (!(length2 > 0.01f))
        return dir;
    const WindSystem& wind = WindSystem::Instance();
    const Vector2 w = wind.windBarrierActive ? wind.windBarrierDirection : wind.direction;
    const float inverse = 1.0f / std::sqrt(length2);
    const Vector2 r(reference.x * inverse, reference.y * inverse);
    // Rounding can push the product just past 1, where acos would give NaN. Its result has no
    // sign, so the cross product supplies one: with reference (1, 0) and wind (0, 1) the angle is
    // -90 degrees, and a direction of (1, 0) becomes (0, -1).
    float a = std::acos(TS::ClampFinite(w.x * r.x + w.y * r.y, -1.0f, 1.0f));
    if (w.y * r.x - w.x * r.y > 0.0f)
        a = -a;
    const float c = std::cos(a), s = std::sin(a);
    return Vector2(dir.x * c - dir.y * s, dir.x * s + dir.y * c);
}

Matrix4 SnowDriftShader::CalcMatrix(float time, bool& gaps) const
{
    const Vector2 scale = parameters.GetVector2(SCALE);
    const float speed = CalcSpeed();
    const Vector2 dir = CalcDirection();
    const float interval = parameters.GetFloat(INTERVAL);
    Matrix4 matrix = Matrix4::CreateScale(scale.x, scale.y, 1.0f);
    // With gaps, the offset's range is extended below zero to hold the pause. Speed 0.5, interval
    // 4, scale 1 and direction (1, 0) take it from -3 to 1 in 8 seconds; coordinates 0..1 meet the
    // texture from -1 to 1, and the other 4 seconds are the pause.
    gaps = interval > DRIFT_EPSILON;
    const float travelled = speed * time;
    // Whole repeats look the same on a wrapped texture, so 7.25 can become 0.25 and the offset
    // stays small as game time grows.
    if (!gaps)
        matrix.SetTranslation(WrapInto(travelled * dir.x, 0.0f, 1.0f),
                              WrapInto(travelled * dir.y, 0.0f, 1.0f), 0.0f);
    else
        matrix.SetTranslation(WrapInto(travelled, -(speed * interval + scale.x), 1.0f) * dir.x,
                              WrapInto(travelled, -(speed * interval + scale.y), 1.0f) * dir.y, 0.0f);
    return matrix;
}

bool SnowDriftShader::Begin(RenderStatesBuffer* buffer)
{
    bool gaps = false;
    GraphicsManager::Instance().SetTextureMatrix(CalcMatrix(TimeInfo::Instance().gameTime, gaps), 0);
    // Repeating would fill the pause with neighbouring copies of the texture, so a layer with gaps
    // is clamped.
    const R::Address address = gaps ? R::ADDRESS_CLAMP : R::ADDRESS_WRAP;
    TS::Address(buffer, 0, address, address);
    TS::UnlitSurface(buffer, false);
    TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA);
    TS::BothOps(buffer, 0, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_COLOR);
    TS::TexCoords(buffer, 0, 0, 1);
    return true;
}

void SnowDriftShader::End()
{
    GraphicsManager::Instance().SetTextureMatrix(Matrix4::IDENTITY, 0);
}
