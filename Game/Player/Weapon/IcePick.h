#pragma once
// The ice pick in the player's right hand: its model, whether it shows, the
// place of its tip, and the tests of the tip against walls, props and hurting
// objects that the strikes use. The level triangles near the player are kept
// in a collector that is refilled only after the player moved, so the tip
// test does not walk the level's triangle tree every frame.

#include "Game/Player/Weapon/TriangleAABBCollector.h"
#include "Library/Math/Vector3.h"

class GrannyModel;

class IcePick
{
public:
    static constexpr const char* MODEL_FILE = "<PP>/Props/Meshes/Weapon_Ice_Axe.gr2";
    static constexpr unsigned TRIANGLE_CAPACITY = 4096;
    // The player moved farther than 1.5 m since the last collection.
    static constexpr float RECOLLECT_DISTANCE_SQR = 2.25f;
    static constexpr float BOX_HALF_WIDTH = 2.0f;
    static constexpr float BOX_BOTTOM = 0.7f;
    static constexpr float BOX_TOP = 2.0f;
    // The horizontal ray toward the tip.
    static constexpr float WALL_RAY_LENGTH = 0.7f;
    static constexpr int ITEM_PICK_AXE = 111070;

    explicit IcePick(GrannyModel* playerModel);
    ~IcePick();
    IcePick(const IcePick&) = delete;
    IcePick& operator=(const IcePick&) = delete;

    void Update(float dt);
    void SetVisible(bool visible_) { visible = visible_; }
    bool IsVisible() const { return visible; }
    bool IsAvailable() const;
    Vector3 GetIcepickTip() const;
    void CollectNewTriangles(bool force);
    // A collected wall across the horizontal line toward the tip (its point
    // written), or a static prop on the blade.
    bool IcePickIntersectsLevel(Vector3* point);
    // A hurting object on the blade; the tip is written as the point, the
    // test giving none.
    bool IcePickHitsHurtingObject(Vector3* point);
    GrannyModel* GetModel() const { return icepickModel; }
    const TriangleAABBCollector& GetCollector() const { return triangleCollector; }

    GrannyModel* playerModel;
    GrannyModel* icepickModel = nullptr;
    bool visible = false;
    TriangleAABBCollector triangleCollector{TRIANGLE_CAPACITY};
    Vector3 lastPlayerPosition = Vector3::ZERO;

private:
    Vector3 PlayerPosition() const;
    Vector3 BladeStart() const;
};
