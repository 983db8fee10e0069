/*
 * Turns a cloud texture by loading a rotation into the texture matrix of stage 0. The angle is
 * worked out afresh from the game time at each Begin, so no rotation state is kept between draws.
 * End must follow Begin to put the identity back, or later users of the stage would inherit the
 * turn.
 */
#include "Game/VisualFx/Shaders/CloudShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/TimeInfo.h"

#include <cmath>

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, CloudShader> registerCloudShader("CloudShader");

} // namespace

CloudShader::CloudShader()
{
    parameters.AddParameter("Speed", 1.0f, SPEED);
    parameters.AddParameter("Fog", true, FOG);
}

Matrix4 CloudShader::CalcRotation(float time) const
{
    // Degrees become radians here: speed 2 at time 45 is 90 degrees, so c is 0 and s is 1.
    const float a = parameters.GetFloat(SPEED) * Math::PI / 180.0f * time;
    // The sine or cosine of an infinite angle is not a number and would spoil the whole matrix;
    // such an angle gives no turn instead.
    const float c = std::isfinite(a) ? std::cos(a) : 1.0f;
    const float s = std::isfinite(a) ? std::sin(a) : 0.0f;
    Matrix4 rotation = Matrix4::IDENTITY;
    rotation[0][0] = c;
    rotation[0][1] = s;
    rotation[1][0] = -s;
    rotation[1][1] = c;
    return rotation;
}

bool CloudShader::Begin(RenderStatesBuffer* buffer)
{
    GraphicsManager::Instance().SetTextureMatrix(CalcRotation(TimeInfo::Instance().gameTime), 0);
    TS::UnlitSurface(buffer, false);
    TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA);
    TS::BothOps(buffer, 0, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_COLOR);
    // Turning about the origin takes coordinates outside 0 to 1, where clamping would smear the
    // edge texels.
    TS::Address(buffer, 0, R::ADDRESS_WRAP, R::ADDRESS_WRAP);
    TS::TexCoords(buffer, 0, 0, 1);
    return true;
}

void CloudShader::End()
{
    GraphicsManager::Instance().SetTextureMatrix(Matrix4::IDENTITY, 0);
}
