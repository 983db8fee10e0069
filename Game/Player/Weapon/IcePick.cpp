/*
 * Places the pick's tip in the world and tests the blade against walls, props and hurting objects.
 * Update keeps the collected level triangles close to the player, and the wall test reads that
 * collection, so it is only as fresh as the last CollectNewTriangles. Props and hurting objects
 * are instead asked from the active level on each call, along the line from the model's position
 * to the tip.
 */
#include "Game/Player/Weapon/IcePick.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Ray.h"

// The player model is only borrowed; the destructor deletes just the pick's own model.
IcePick::IcePick(GrannyModel* playerModel_) : playerModel(playerModel_)
{
    icepickModel = AssetManager::Instance().CreateGrannyModel(MODEL_FILE, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    if (icepickModel != nullptr)
        icepickModel->CheckVertexUnit();
}

IcePick::~IcePick()
{
    delete icepickModel;
    triangleCollector.ClearStoredTriangles(true);
}

void IcePick::Update(float)
{
    CollectNewTriangles(false);
}

bool IcePick::IsAvailable() const
{
    return PlayerInventory::Instance().HasItem(ITEM_PICK_AXE);
}

Vector3 IcePick::PlayerPosition() const
{
    if (playerModel != nullptr)
        return playerModel->GetPosition();
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : Vector3::ZERO;
}

Vector3 IcePick::BladeStart() const
{
    return icepickModel != nullptr ? icepickModel->GetPosition() : PlayerPosition();
}

// The blade points along the model's Z axis. Without a player the length falls back to 1.5, and
// without a pick model the tip lies that far along world Z from the player's position.
Vector3 IcePick::GetIcepickTip() const
{
    const Player* player = Player::singletonPointer;
    const float length =
        player != nullptr ? player->parameters.GetFloat(PlayerParameters::PARAM_ICEPICK_LENGTH) : 1.5f;
    const Quaternion rotation = icepickModel != nullptr ? icepickModel->GetRotation() : Quaternion::IDENTITY;
    return BladeStart() + rotation * Vector3::Z_AXIS * length;
}

void IcePick::CollectNewTriangles(bool force)
{
    const Vector3 p = PlayerPosition();
    // A move of 1.2 in x and 0.8 in z gives 2.08 and keeps the triangles; 1.2 and 1.0 gives 2.44
    // and collects again. When the level changes around a standing player, only force refreshes
    // them.
    if (!force && (p - lastPlayerPosition).SquaredLength() <= RECOLLECT_DISTANCE_SQR)
        return;
    triangleCollector.ClearStoredTriangles(false);
    if (Level* level = World::Instance().activeLevel)
        level->GetTrianglesInAABB(AABB(p + Vector3(-BOX_HALF_WIDTH, BOX_BOTTOM, -BOX_HALF_WIDTH),
                                       p + Vector3(BOX_HALF_WIDTH, BOX_TOP, BOX_HALF_WIDTH)),
                                  triangleCollector);
    lastPlayerPosition = p;
}

bool IcePick::IcePickIntersectsLevel(Vector3* point)
{
    const Vector3 tip = GetIcepickTip();
    const Vector3 p = PlayerPosition();
    // The ray runs level at the tip's height, starting above or below the player's position. A tip
    // with no sideways offset gives no direction, so the wall test is skipped.
    const Vector3 flat(tip.x - p.x, 0.0f, tip.z - p.z);
    if (flat.SquaredLength() > 0.0f &&
        triangleCollector.RayIntersection(Ray(Vector3(p.x, tip.y, p.z), flat, WALL_RAY_LENGTH, true), point))
        return true;
    Level* level = World::Instance().activeLevel;
    if (level == nullptr)
        return false;
    GhostEntity* entity = nullptr;
    return level->TestSegmentForIntersection(BladeStart(), tip, entity, RangedWeapon::HITOBJECT_STATIC_PROPS,
                                             point) == RangedWeapon::HITOBJECT_STATIC_PROPS;
}

bool IcePick::IcePickHitsHurtingObject(Vector3* point)
{
    Level* level = World::Instance().activeLevel;
    if (level == nullptr)
        return false;
    GhostEntity* entity = nullptr;
    const Vector3 tip = GetIcepickTip();
    if (level->TestSegmentForIntersection(BladeStart(), tip, entity, RangedWeapon::HITOBJECT_HURT_AND_REFLECT,
                                          nullptr) != RangedWeapon::HITOBJECT_HURT_AND_REFLECT)
        return false;
    // The caller's point is written only on a hit and stays untouched otherwise.
    if (point != nullptr)
        *point = tip;
    return true;
}
