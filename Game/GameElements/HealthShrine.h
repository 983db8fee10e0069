#pragma once
// A shrine that heals: the wounded player who faces it and presses the
// context button burns one incense stick, is held under remote control with
// the smoking stick in hand while a share of the maximum life flows back
// over the healing time, to meditation music; after a short rest the shrine
// is ready again. The tuning, the smoke, the stick model and the music are
// shared by every shrine.

#include "Game/GameElements/PlayerContextItem.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Library/Base/Object.h"
#include "Library/Graphics/3d/RepositionableObject.h"
#include "Library/Math/AABB.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

class CollisionObject;
class CollisionShape;
class GeParticleSystem;
class GrannyModel;
class Matrix4;
class PropAttributes;
class SoundEvent;

// The shrines' shared tuning: member "HealthShrine|Settings" of the cast "Global".
class HealthShrineSettings : public Object
{
public:
    const char* GetClassName() const override { return "HealthShrineSettings"; }
    void Serialize(Serializer* serializer, const char* name) override;

    float healingTime = 5.0f;
    // Share of the maximum life one healing gives.
    float healingFactor = 0.2f;
    float afterHealingTime = 3.0f;
};

class HealthShrine : public TriggerShape, public PlayerContextItem, public RepositionableObject
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_HEALING = 1,
        STATE_AFTER_HEALING = 2,
        STATE_COUNT = 3,
    };

    static constexpr int PROMPT_TEXT_ID = 1100;
    static constexpr int NOT_WOUNDED_TEXT_ID = 1060;
    static constexpr int NO_STICK_TEXT_ID = 1021;
    static constexpr int ONE_STICK_TEXT_ID = 1700;
    static constexpr int STICKS_TEXT_ID = 1710;
    static constexpr float TEXT_TIME = 3.0f;
    static constexpr float MUSIC_FADE_IN_TIME = 1.0f;
    static constexpr float MIN_FACING_DOT = 0.1f;
    static constexpr const char* SETTINGS_NAME = "HealthShrine|Settings";
    static constexpr const char* SMOKE_NAME = "HealthShrine|Smoke";
    static constexpr const char* musicName = "ZAV_01/music/health/MUS_MEDITATE_01";
    static constexpr const char* stickModelName = "<CP>\\Props\\Meshes\\OBJ_GEN_002_incense_sticks.gr2";

    HealthShrine();
    ~HealthShrine() override;

    const char* GetClassName() const override { return "HealthShrine"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    GrannyModel* GetModel() override { return model; }

    // The shrine never starts an action of the player.
    void ControlledActionDone(int) override {}
    virtual void BakeIrradiance();

    void SetState(State newState);
    State GetState() const { return state; }
    void Create();
    void Destroy();

    // The burning stick in the hand: offset and half a turn in the bone's frame.
    static Matrix4 StickMatrix(const Matrix4& attachment);

    static void OneTimeInit();
    static void OneTimeExit();
    static void OnLevelInit();
    static void OnLevelExit();

    State state = STATE_IDLE;
    float stateTime = 0.0f;
    bool lookedLastFrame = false;
    String modelFileName;
    Color color = Color::WHITE;
    GrannyModel* model = nullptr; // owned
    Quaternion modelRotation = Quaternion::IDENTITY;
    Vector3 modelOffset = Vector3::ZERO;
    bool isSerializingFromSaveGame = false;
    PropAttributes* propAttributes = nullptr; // owned
    AABB aabb;
    CollisionObject* collisionBox = nullptr;  // owned
    CollisionShape* collisionShape = nullptr; // owned

    static inline HealthShrineSettings* globalSettings = nullptr;
    static inline GeParticleSystem* smokeParticles = nullptr;
    static inline GrannyModel* stickModel = nullptr;
    static inline SoundEvent* musicEvent = nullptr;

private:
    void HandleInside();
    // The healing frame's share of the life.
    void Heal(float dt);
};
