/*
 * Watches the posed foot bones of the player's model, plays a step sound when a foot comes down
 * and lays a print on the ground when it lifts. Update first ages and erases prints, then runs
 * CheckFoot for both feet, whose down flags carry over from one update to the next. A lift leads
 * to BuildFootstep, which asks FindDominantGroundType for the surface and leaves no print where
 * the atlas offset is negative. Render draws the stored prints in a darkening pass and, for snow
 * and ice, a brightening one.
 */
#include "Game/Player/PlayerFootstep.h"

#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/VisualFx/Shaders/DecalShader.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Platform/Platform.h"

#include <vector>

namespace Footprints
{
// The print's corners: (x along right, z along forward) in half widths and lengths.
constexpr float CORNER_X[4] = {1.0f, -1.0f, -1.0f, 1.0f};
constexpr float CORNER_Z[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
// The left half of an atlas; the left foot mirrors the right.
const Vector2 RIGHT_UVS[4] = {Vector2(0.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 0.0f)};
const Vector2 LEFT_UVS[4] = {Vector2(0.5f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(0.5f, 0.0f)};
// The dominant-ground ray: from this far above the model to this far below.
constexpr float GROUND_RAY_ABOVE = 0.2f;
constexpr float GROUND_RAY_BELOW = 1.0f;

Texture* LoadAtlas(const char* name)
{
    return TextureManager::Instance().Load(name, 1, false, true, false, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
}

// Takes the pointer by reference so that the member is null after its one reference is given back;
// a null texture is accepted.
void ReleaseAtlas(Texture*& texture)
{
    if (texture)
        texture->RemoveReference();
    texture = nullptr;
}

bool IsBrightGround(GameSettings::GroundType ground)
{
    return ground == GameSettings::GROUND_SNOW_DEEP || ground == GameSettings::GROUND_SNOW_COMPACT ||
           ground == GameSettings::GROUND_ICE;
}
} // namespace Footprints

// Maps one corner's collision attribute to a ground. Values not listed become GROUND_UNDEFINED,
// which FindDominantGroundType weighs against the known grounds instead of ignoring.
GameSettings::GroundType PlayerFootstep::GroundTypeFromAttribute(unsigned char attribute)
{
    switch (attribute)
    {
    case 240:
        return GameSettings::GROUND_CARPET;
    case 128:
        return GameSettings::GROUND_MUD;
    case 28:
        return GameSettings::GROUND_WOOD;
    case 252:
        return GameSettings::GROUND_GRAVEL;
    case 224:
        return GameSettings::GROUND_STONE;
    case 3:
        return GameSettings::GROUND_SNOW_DEEP;
    case 31:
        return GameSettings::GROUND_SNOW_COMPACT;
    case 255:
        return GameSettings::GROUND_ICE;
    default:
        return GameSettings::GROUND_UNDEFINED;
    }
}

PlayerFootstep::PlayerFootstep(GrannyModel* model, Player* owner) : playerModel(model), player(owner)
{
    BeginAllocGroup(ALLOCGROUP_PLAYER);
    footprintTexture = Footprints::LoadAtlas(TEXTURE_FILE);
    footprintTextureBright = Footprints::LoadAtlas(TEXTURE_BRIGHT_FILE);
    EndAllocGroup();
    FindFootBones();
}

PlayerFootstep::~PlayerFootstep()
{
    Footprints::ReleaseAtlas(footprintTexture);
    Footprints::ReleaseAtlas(footprintTextureBright);
}

void PlayerFootstep::FindFootBones()
{
    // Cleared first, so a missing model or skeleton does not leave indices that belong to an
    // earlier one.
    leftFootIndex = -1;
    rightFootIndex = -1;
    const GrannySkeleton* skeleton = playerModel ? playerModel->GetSkeleton() : nullptr;
    if (!skeleton)
        return;
    leftFootIndex = skeleton->FindBone("jLeftFoot");
    rightFootIndex = skeleton->FindBone("jRightFoot");
}

// Bone indices hold only for the skeleton they were looked up in, so each change of model has to
// search again. A null model is accepted: Update then only ages the prints.
void PlayerFootstep::SetModel(GrannyModel* model)
{
    playerModel = model;
    FindFootBones();
}

void PlayerFootstep::EnableFootsteps(bool makeFootsteps, bool playSounds)
{
    shouldMakeFootsteps = makeFootsteps;
    shouldPlayFootstepSounds = playSounds;
}

// Both feet start as down, so the first event of a foot is a lift, and standing still after a
// reset plays no step sound. The model and its bone indices are kept.
void PlayerFootstep::Reset()
{
    footsteps.clear();
    shouldMakeFootsteps = true;
    shouldPlayFootstepSounds = true;
    rightFootDown = true;
    leftFootDown = true;
}

void PlayerFootstep::Update(float dt)
{
    for (auto it = footsteps.begin(); it != footsteps.end();)
    {
        // The fader moves before it is read, so a print that reaches zero in this update is gone
        // before the next Render. erase returns the following element, which is why only the other
        // branch advances.
        it->fader.Update(dt);
        if (it->fader.GetValue() <= 0.0f)
            it = footsteps.erase(it);
        else
            ++it;
    }
    // Comes after the loop so that existing prints go on fading without a model.
    if (!playerModel)
        return;
    const float lift =
        PlayerBaseState::movementMode == PlayerBaseState::MOVEMENT_RUN ? LIFT_HEIGHT_RUNNING : LIFT_HEIGHT_WALKING;
    // Takes a foot from model space to world space, with the scale applied before rotation and
    // position. It is built once and shared by both feet.
    const Matrix4 world = Matrix4::CreateScale(playerModel->GetScale()) *
                          Matrix4(playerModel->GetPosition(), playerModel->GetRotation());
    CheckFoot(leftFootIndex, leftFootDown, false, lift, world);
    CheckFoot(rightFootIndex, rightFootDown, true, lift, world);
}

void PlayerFootstep::CheckFoot(int bone, bool& down, bool rightFoot, float liftHeight, const Matrix4& world)
{
    Matrix4 posed;
    GetFootMatrix(bone, posed);
    const Vector3 local = posed.GetTranslation();
    // Measured in model space, before scale and position, so the lift test does not depend on how
    // high the model stands in the world.
    const float height = local.y;
    const Vector3 at = world * local;
    RaycastResult hit;
    // Without static ground within the ray below the foot, the method leaves before touching the
    // down flag. A foot over a gap keeps its last state and makes neither sound nor print.
    if (!Physics::Instance().FindFirstIntersection(at, at - Vector3(0.0f, GROUND_RAY_LENGTH, 0.0f), hit,
                                                   Physics::COLLISION_FILTER_STATIC))
        return;
    if (!down)
    {
        if (height > liftHeight)
            return;
        // Set before the sound is considered, so the flag follows the foot even while sounds are
        // off, and switching them on again does not play a step that has already happened.
        down = true;
        if (shouldPlayFootstepSounds && player && player->soundController)
            player->soundController->PlayFootStep(playerModel->GetPosition(),
                                                  playerModel->GetRotation() * Vector3::Z_AXIS);
        return;
    }
    if (height < liftHeight)
        return;
    // The print is laid as the foot leaves the ground, at the point where the ray from the foot
    // meets it. As above, the flag changes whether or not prints are enabled.
    down = false;
    if (shouldMakeFootsteps)
        BuildFootstep(hit.collisionPoint, hit.collisionNormal, rightFoot);
}

void PlayerFootstep::GetFootMatrix(int bone, Matrix4& matrix) const
{
    playerModel->GetPosedBoneMatrix(bone, matrix);
}

void PlayerFootstep::BuildFootstep(const Vector3& point, const Vector3& normal, bool rightFoot)
{
    // Steeper than 45 degrees: no print.
    if (normal.y * normal.y < normal.x * normal.x + normal.z * normal.z)
        return;
    // Builds axes that lie in the ground plane. The second cross product replaces the model's
    // forward with one at right angles to the normal, so the print lies flat on a slope. On level
    // ground, with the model facing Z, right is X and forward stays Z.
    const Vector3 up = normal;
    const Vector3 forwardOfModel = playerModel->GetRotation() * Vector3::Z_AXIS;
    const Vector3 right = up.UnitCrossProduct(forwardOfModel);
    const Vector3 forward = right.UnitCrossProduct(up);
    const GameSettings::GroundType ground = FindDominantGroundType();
    const float offset = footprintAtlasIndexOffset[ground];
    if (offset < 0.0f)
        return;

    Footstep print;
    // Corners are given as plus or minus 1, so half sizes are needed: a width of 0.1 puts them
    // 0.05 to each side of the point.
    const float h = footWidth * 0.5f;
    const float f = footLength * 0.5f;
    for (int i = 0; i < 4; ++i)
    {
        print.positions[i] = point + right * (Footprints::CORNER_X[i] * h) + forward * (Footprints::CORNER_Z[i] * f);
        print.uvs[i] = rightFoot ? Footprints::RIGHT_UVS[i] : Footprints::LEFT_UVS[i];
        // Shifts the print's u range to the column for this ground: an offset of 0.5 moves 0 to
        // 0.5 onto 0.5 to 1.
        print.uvs[i].x += offset;
    }
    print.isRightFoot = rightFoot;
    print.color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    print.groundType = ground;

    // Counts the prints beyond the number kept at full strength, before the new one is added. If
    // that number were 10, with 12 prints lying there, the 2 oldest would fade; with 10 or fewer
    // the loop ends at once.
    const int aging = static_cast<int>(footsteps.size()) - FULL_STRENGTH_PRINTS;
    int index = 0;
    for (Footstep& older : footsteps)
    {
        if (index++ >= aging)
            break;
        // This runs again for each new print, so the time is scaled by the strength left. A print
        // at half strength gets half of FADE_TIME, which keeps its pace instead of stretching the
        // fade with every step.
        older.fader.FadeTo(0.0f, FADE_TIME * older.fader.GetValue());
    }
    // Adding at the end keeps the oldest prints first, the order the loop above relies on.
    footsteps.push_back(print);
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(String::Create("footprint laid on %s at (%.2f, %.2f, %.2f)",
                                                   GameSettings::groundTypeToName[ground], static_cast<double>(point.x),
                                                   static_cast<double>(point.y), static_cast<double>(point.z))
                                        .c_str());
}

// Finds the ground under the model's position, not under the foot, by weighing the attributes at
// the corners of the triangle hit. Stone is the answer whenever the model, the hit or the
// triangle's data is missing.
GameSettings::GroundType PlayerFootstep::FindDominantGroundType() const
{
    if (!playerModel)
        return GameSettings::GROUND_STONE;
    const Vector3 at = playerModel->GetPosition();
    RaycastResult hit;
    if (!Physics::Instance().FindFirstIntersection(at + Vector3(0.0f, Footprints::GROUND_RAY_ABOVE, 0.0f),
                                                   at - Vector3(0.0f, Footprints::GROUND_RAY_BELOW, 0.0f), hit,
                                                   Physics::COLLISION_FILTER_STATIC))
        return GameSettings::GROUND_STONE;
    unsigned char bytes[3];
    Vector3 corners[3];
    // The tests run from left to right, so the mesh and the sign of the index are checked before
    // either is used to read the triangle.
    if (!hit.mesh || hit.triangleIndex < 0 ||
        !hit.mesh->GetCollisionAttributeBytes(static_cast<unsigned long>(hit.triangleIndex), bytes[0], bytes[1],
                                              bytes[2]) ||
        !hit.mesh->GetTriangleCorners(static_cast<unsigned long>(hit.triangleIndex), corners[0], corners[1],
                                      corners[2]))
        return GameSettings::GROUND_STONE;
    float weights[3];
    // The closer the position is to a corner, the more that corner's attribute counts.
    Math::GetBarycentric(at, corners[0], corners[1], corners[2], weights[0], weights[1], weights[2]);
    float byGround[GameSettings::GROUND_COUNT] = {};
    float undefined = 0.0f;
    // Corners with the same ground add up, so two wood corners of 0.3 each outweigh one mud corner
    // of 0.4.
    for (int i = 0; i < 3; ++i)
    {
        const GameSettings::GroundType ground = GroundTypeFromAttribute(bytes[i]);
        if (ground == GameSettings::GROUND_UNDEFINED)
            undefined += weights[i];
        else
            byGround[ground] += weights[i];
    }
    GameSettings::GroundType result = GameSettings::GROUND_STONE;
    // A ground must beat the best so far and at least equal the undefined share. With wood 0.4 and
    // undefined 0.6, wood fails the second test and stone stays. A tie keeps the earlier result.
    for (int g = 0; g < GameSettings::GROUND_COUNT; ++g)
        if (byGround[g] > byGround[result] && byGround[g] >= undefined)
            result = static_cast<GameSettings::GroundType>(g);
    return result;
}

void PlayerFootstep::Render()
{
    if (footsteps.empty())
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_PROJECTION);
    // The biased projection keeps the prints from fighting in depth with the ground they lie on.
    // The world matrix becomes the identity because the corners are already in world space.
    graphics.SetMatrix(DecalShader::BuildDepthBiasProj(RENDER_DEPTH_BIAS), MATRIXSTACK_PROJECTION);
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();

    std::vector<const Footstep*> dark;
    std::vector<const Footstep*> bright;
    dark.reserve(footsteps.size());
    for (const Footstep& print : footsteps)
    {
        // Each print goes into the dark list, and those on snow or ice into the bright one as
        // well, so they are drawn twice. The lists hold pointers, so footsteps must not change
        // until both passes are drawn.
        dark.push_back(&print);
        if (Footprints::IsBrightGround(print.groundType))
            bright.push_back(&print);
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<const Footstep*>& prints = pass == 0 ? dark : bright;
        if (prints.empty())
            continue;
        RenderStatesBuffer states;
        states.Set(RenderStates::TEXTURE, pass == 0 ? footprintTexture : footprintTextureBright, 0);
        states.Set(RenderStates::ZTEST, 1);
        // Prints are still hidden by nearer geometry, but leave no depth of their own, so
        // overlapping prints do not cut each other out.
        states.Set(RenderStates::ZWRITE, 0);
        states.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_MODULATE), 0);
        states.Set(RenderStates::COMBINER_COLORARG1, static_cast<int>(RenderStates::COMBINERARG_TEXTURE), 0);
        states.Set(RenderStates::COMBINER_COLORARG2, static_cast<int>(RenderStates::COMBINERARG_COLOR), 0);
        states.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 1);
        states.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 0);
        states.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 1);
        states.Set(RenderStates::CULLING, 2); // back faces
        states.Set(RenderStates::ALPHA_TEST, 0);
        states.Set(RenderStates::ALPHA_BLENDING, 1);
        // The first pass scales the ground by one minus the source: 0.25 over 0.8 leaves 0.6. The
        // second adds its source on top, so 0.1 would bring that to 0.7.
        states.Set(RenderStates::SOURCE_BLEND, pass == 0 ? RenderStates::BLEND_ZERO : RenderStates::BLEND_ONE);
        states.Set(RenderStates::DESTINATION_BLEND,
                   pass == 0 ? RenderStates::BLEND_INVSOURCECOLOR : RenderStates::BLEND_ONE);
        states.Set(RenderStates::FOG, 0);
        states.Set(RenderStates::SAMPLER_ADDRESSU, static_cast<int>(RenderStates::ADDRESS_CLAMP), 0);
        states.Set(RenderStates::SAMPLER_ADDRESSV, static_cast<int>(RenderStates::ADDRESS_CLAMP), 0);
        graphics.FlushRenderStates();
        DrawPrints(prints.data(), static_cast<unsigned>(prints.size()));
        states.Reset();
    }
    // Each push above needs its pop, and the matrices must be applied again or later drawing would
    // keep the bias and the identity.
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.PopMatrix(MATRIXSTACK_PROJECTION);
    graphics.ApplyMatrices();
}

void PlayerFootstep::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Player Footsteps", name);
    serializer->Update("Foot lenght", &footLength);
    serializer->Update("Foot width", &footWidth);
    serializer->Update("Threshold between footsteps", &threshold);
    serializer->Update("Depthbias", &depthbias);
    serializer->SectionEnd();
    // Derived last, so that it follows a threshold just read by the serializer.
    squaredThreshold = threshold * threshold;
}
