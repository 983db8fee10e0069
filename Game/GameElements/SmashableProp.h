#pragma once
// A prop that breaks: an intact model and a broken one whose pieces are
// meshes on their own bones. A melee swing through its box swaps the models,
// throws the pieces from the hit point under gravity for ten seconds, takes
// its collision away, plays the breaking sound and tells its scripts the
// object is dead; afterwards only the bottom pieces stay. A colour variation
// tints it with one of five earth tones.

#include "Game/GameElements/PlayerContextItem.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Script/Scripts.h"
#include "Library/Graphics/3d/RepositionableObject.h"
#include "Library/Math/Box.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <vector>

class CollisionObject;
class CollisionShape;
class GrannyModel;
class PropAttributes;
class Technique;

class SmashableProp : public TriggerShape, public PlayerContextItem, public RepositionableObject
{
public:
    enum State
    {
        STATE_INTACT = 0,
        STATE_BREAKING = 1,
        STATE_BROKEN = 2,
        STATE_COUNT = 3,
    };

    // A piece of the broken model.
    struct PhysicsData
    {
        int boneIndex = -1;
        // Flies away: every piece but the bottom ones.
        bool simulate = true;
        Matrix4 matrix = Matrix4::IDENTITY;
        Vector3 previousPosition = Vector3::ZERO;
    };

    static constexpr int MODEL_BROKEN = 0;
    static constexpr int MODEL_INTACT = 1;
    static constexpr int COLOR_COUNT = 5;
    static constexpr int RESERVED_PROPS = 128;
    static constexpr float BREAKING_TIME = 10.0f;
    static constexpr float SIMULATION_STEP = 0.01f;
    static constexpr float GRAVITY = 9.81f;
    static constexpr const char* soundName = "ZAV_01/Sfx/player_foley/smashable_objects/Jug_Break_01";

    SmashableProp();
    ~SmashableProp() override;

    const char* GetClassName() const override { return "SmashableProp"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    Scripts* GetScripts() override { return &script; }
    GrannyModel* GetModel() override { return currentModel; }

    // The player never acts on a prop.
    void ControlledActionDone(int) override {}
    virtual void BakeIrradiance();

    static void OneTimeInit();
    static void OneTimeExit();
    // A melee swing along the ray: every intact, enabled prop it passes
    // through is smashed; the hit point is that of the last one.
    static bool CheckCollision(const Ray& ray, Vector3& hitPoint);
    // The colour variation into the technique's "SecondColor", where it has
    // one and the variation is in the table.
    static void ApplySecondColor(Technique* technique, int variation);

    void SetState(State newState);
    State GetState() const { return state; }
    // The hit point in the box's frame.
    void ResetSimulation(const Vector3& localHit);
    void Simulate(float dt);
    void FinishSimulation();
    void Create();
    void Destroy();
    const Box& GetBox() const { return box; }

    State state = STATE_INTACT;
    float stateTime = 0.0f;
    float deltaTimeRest = 0.0f;
    String modelFileNames[2];
    Color color = Color::WHITE;
    int secondColor = 0;
    GrannyModel* models[2] = {}; // owned
    GrannyModel* currentModel = nullptr;
    bool isSerializingFromSaveGame = false;
    int textId = 0;
    PropAttributes* propAttributes = nullptr; // owned
    bool isCollisionAdded = false;
    CollisionObject* collisionBox = nullptr;  // owned
    CollisionShape* collisionShape = nullptr; // owned
    Vector3 collisionCenter = Vector3::ZERO;
    Box box;
    std::vector<PhysicsData> physicsData;
    Scripts script;

    static inline std::vector<SmashableProp*> smashableProps;
    static inline Color COLOR_TABLE[COLOR_COUNT] = {};

private:
    void PlaceBox();
    void PoseBones();
};
