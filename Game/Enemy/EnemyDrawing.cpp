// Enemies are drawn as ghosts: translucent through the ghost technique, lit
// by the irradiance at their top, tinted by a light override, brightened
// after a hit and more solid when physical or near; or queued for the enemy
// pass of the sensing view. Their two bone particle effects follow whether
// they are drawn and whether the player senses.
#include "Game/Enemy/Enemy.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Math.h"
#include "Library/Math/Sphere.h"
#include "Library/Util/Color.h"

#include <algorithm>

namespace EnemyDrawingValues
{
constexpr float FROZEN_BRIGHTNESS = 4.0f;
constexpr float HIT_BRIGHTNESS = 4.0f;
// The debug bars hang over the head.
constexpr float DEBUG_BARS_HEIGHT = 1.9f;

// Lifts the element by the vertical offset for the length of a draw.
class RaisedBy
{
public:
    // Keeps its own copy of the offset, so the destructor takes off exactly what was added even if
    // the enemy's yOffset changes during the draw.
    RaisedBy(Enemy& enemy_, float offset_) : enemy(enemy_), offset(offset_)
    {
        if (offset != 0.0f)
            enemy.SetPosition(enemy.GetPosition() + Vector3(0.0f, offset, 0.0f));
    }
    // Subtracts the offset instead of putting back a saved position, so a move made during the
    // draw is not lost.
    ~RaisedBy()
    {
        if (offset != 0.0f)
            enemy.SetPosition(enemy.GetPosition() - Vector3(0.0f, offset, 0.0f));
    }
    // A copy would run the destructor a second time and lower the enemy twice.
    RaisedBy(const RaisedBy&) = delete;
    RaisedBy& operator=(const RaisedBy&) = delete;

private:
    Enemy& enemy;
    float offset;
};
} // namespace EnemyDrawingValues

bool Enemy::IsToBeRendered() const
{
    // The debug switch stands in for the fade only; a disabled, invisible or inactive enemy stays
    // undrawn even with it on.
    const float opacity = debugSetAlwaysVisible ? 1.0f : fader.GetValue();
    return IsEnabled() && IsVisible() && IsActive() && opacity > Math::FLOAT_EPSILON;
}

void Enemy::Render()
{
    // Pausing returns before the visibility test, so a paused enemy also keeps its vertices.
    if (parameters->GetBool(ENEMY_PARAM_PAUSE))
        return;
    if (!IsToBeRendered())
    {
        // A dying enemy keeps its vertices for the death that still plays.
        if (!(IsActive() && GetCurrentState() == EnemyStateMachine::STATE_DEATH) && model != nullptr)
            model->FreeVertexUnit();
        return;
    }
    // Drawn into its shadow, the enemy draws at once even in the enemy pass.
    if (IsInEnemyPass() && !HasStatus(STATUS_RENDERING_SHADOW))
    {
        // Queued enemies leave before the raise and the render states below, so whatever draws
        // them later can't count on either.
        EnemyRendering::QueueEnemy(this);
        return;
    }
    EnemyDrawingValues::RaisedBy raised(*this, yOffset);
    float brightness = 1.0f;
    float opacityFactor = 1.0f;
    float third = 0.0f;
    // Only the opacity factor is used here; brightness and the third value reach the shader
    // through DoRender.
    ComputeShaderValues(brightness, opacityFactor, third);
    RenderStatesBuffer states;
    // The constant has to stand while Character::Render draws, and is reset straight afterwards so
    // that it does not carry over. A fade of 0.5 with an opacity factor of 0.6 scales white by
    // 0.3.
    states.Set(RenderStates::COMBINER_CONSTANT, Color::WHITE * (fader.GetValue() * opacityFactor), 0);
    Character::Render();
    states.Reset();
}

void Enemy::ComputeShaderValues(float& brightness, float& opacityFactor, float& third)
{
    using namespace EnemyDrawingValues;
    // A frozen enemy has a fixed brightness and ignores hitFlash. Otherwise hitFlash blends from 1
    // to HIT_BRIGHTNESS: 0 gives 1, 0.5 gives 0.5 + 2 = 2.5, and 1 gives 4.
    brightness = GetCurrentState() == EnemyStateMachine::STATE_FROZEN
                     ? FROZEN_BRIGHTNESS
                     : (1.0f - hitFlash) + hitFlash * HIT_BRIGHTNESS;
    GhostShader::ComputeFactors(solidness, opacityFactor, third);
}

void Enemy::DoRender()
{
    float opacity = debugSetAlwaysVisible ? 1.0f : fader.GetValue();
    Color irradiance = IrradianceVolume::GetIrradiance(GetPosition() + Vector3::Y_AXIS * GetBoundingSphere().radius);
    const Color second = IrradianceVolume::GetIrradianceParameters().ambientColor;
    float brightness = 1.0f;
    float opacityFactor = 1.0f;
    float third = 0.0f;
    ComputeShaderValues(brightness, opacityFactor, third);
    // With fading suppressed the fader drops out and solidness alone sets the opacity. For a fade
    // of 0.4 and a factor of 0.5, the result is 0.5 when suppressed and 0.2 otherwise.
    opacity = parameters->GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT) ? opacityFactor
                                                                            : opacity * opacityFactor;

    float savedColor = 0.0f;
    float savedAlpha = 0.0f;
    float savedDistort = 0.0f;
    // The ghost factors are global, so this enemy's values must not remain for the next user. They
    // are saved here and put back after the draw; a return added in between would have to restore
    // them too.
    GhostShader::GetGlobalFactors(savedColor, savedAlpha, savedDistort);
    GhostShader::SetGlobalFactors(brightness, opacity, third);

    Technique* technique = nullptr;
    if (propAttributes != nullptr)
    {
        const float f = lightOverrideFactor;
        if (f > 0.0f)
        {
            // Blends both colours towards the override: at a factor of 0.25 the light is three
            // quarters irradiance and one quarter override, and the ambient moves a quarter of the
            // way to white.
            Color color = irradiance * (1.0f - f) + lightOverrideColor * f;
            Color ambient = second * (1.0f - f) + Color::WHITE * f;
            // Alpha is set after the blend, which would otherwise mix the alphas of the two lights
            // into the opacity.
            color.alpha = opacity;
            technique = propAttributes->PrepareTechnique(&color, &ambient);
        }
        else
        {
            irradiance.alpha = opacity;
            technique = propAttributes->PrepareTechnique(&irradiance, nullptr);
        }
    }
    // Without prop attributes the technique stays null and no model is drawn, yet the ghost
    // factors are still restored and the state machine still renders.
    if (technique != nullptr && model != nullptr)
    {
        EnemyDrawingValues::RaisedBy raised(*this, yOffset);
        PropAttributes::RenderModel(model, technique,
                                    CharacterManager::Instance().NeedsSeparateAlphaRendering(characterType));
        OnScreenMessage("---- Enemy %s rendered\n", GetName());
        EnemyAccount::DrawnByEnemyPass(*this);
    }
    GhostShader::SetGlobalFactors(savedColor, savedAlpha, savedDistort);
    stateMachine->Render();
}

// Makes no test of pause, visibility or fade, so the caller decides whether a silhouette is
// wanted.
void Enemy::RenderSilhouette()
{
    EnemyDrawingValues::RaisedBy raised(*this, yOffset);
    Character::Render();
}

void Enemy::UpdateParticles(float dt)
{
    if (!useNormalParticleEffect)
        return;
    // At most one effect is switched on: the sensing one for a drawn enemy while the player
    // senses, the normal one for a drawn enemy otherwise, and neither when it is not drawn.
    const bool drawn = IsToBeRendered();
    const bool sensing =
        drawn && Player::singletonPointer != nullptr && Player::singletonPointer->IsSensing();
    // SetActive is called only on a change of state, not on every update.
    if (sensingParticles != nullptr && sensingParticles->IsActive() != sensing)
        sensingParticles->SetActive(sensing);
    if (normalParticles != nullptr && normalParticles->IsActive() != (drawn && !sensing))
        normalParticles->SetActive(drawn && !sensing);
    // Both effects are updated whether active or not, after the switch so that they see this
    // frame's state.
    if (sensingParticles != nullptr)
        sensingParticles->Update(dt);
    if (normalParticles != nullptr)
        normalParticles->Update(dt);
}

bool Enemy::IsInEnemyPass() const
{
    return HasStatus(STATUS_ENEMY_PASS) ||
           (Player::singletonPointer != nullptr && Player::singletonPointer->IsSensing());
}

void Enemy::Render2d()
{
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (!debugRender2d || !IsVisible() || !IsActive() || camera == nullptr)
        return;
    const Vector3 head = GetPosition() + Vector3(0.0f, EnemyDrawingValues::DEBUG_BARS_HEIGHT, 0.0f);
    const Vector4 clip = (camera->viewMatrix * camera->projectionMatrix) * Vector4(head.x, head.y, head.z, 1.0f);
    // At w of zero or less the point is not in front of the camera, and the division below would
    // fail or mirror it onto the screen.
    if (clip.w <= 0.0f)
        return;
    const IRect& view = GraphicsManager::Instance().GetViewPort();
    // Maps clip coordinates from -1..1 onto the viewport, with y flipped because screen rows count
    // downwards. In a 1280 by 720 view at the origin, (0.5, 0.5) lands at (960, 180).
    enemy2dPosition = Vector2(view.x + 0.5f * (clip.x / clip.w + 1.0f) * view.width,
                              view.y + 0.5f * (1.0f - clip.y / clip.w) * view.height);
    DebugRender2d(enemy2dPosition);
}
