#pragma once
// The player's footprints and footfalls: a foot that comes down plays a
// footstep through the player's sound controller, a foot that lifts leaves a
// print laid on the ground under it, picked from an atlas by the ground type
// (none on deep snow) and faded out once newer prints replaced it. Prints
// darken the ground; on compact snow and ice an additive pass brightens them.

#include "Game/GameSettings.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"

#include <list>

class GrannyModel;
class Matrix4;
class Player;
class Serializer;
class Texture;

class PlayerFootstep
{
public:
    // Prints this much newer than one start its fade.
    static constexpr int FULL_STRENGTH_PRINTS = 28;
    static constexpr float FADE_TIME = 1.0f;
    static constexpr float LIFT_HEIGHT_RUNNING = 0.12f;
    static constexpr float LIFT_HEIGHT_WALKING = 0.1f;
    static constexpr float GROUND_RAY_LENGTH = 10.0f;
    static constexpr float RENDER_DEPTH_BIAS = 0.0005f;
    static constexpr const char* TEXTURE_FILE = "<CP>/Characters/PC/Textures/footstepAtlas.tga";
    static constexpr const char* TEXTURE_BRIGHT_FILE = "<CP>/Characters/PC/Textures/footstepAtlasBright.tga";

    struct Footstep
    {
        Vector3 positions[4];
        Vector2 uvs[4];
        bool isRightFoot = false;
        Color color;
        GameSettings::GroundType groundType = GameSettings::GROUND_STONE;
        Fader fader{1.0f};
    };

    // The ground of a collision corner's attribute byte; undefined for any other.
    static GameSettings::GroundType GroundTypeFromAttribute(unsigned char attribute);

    explicit PlayerFootstep(GrannyModel* model, Player* owner = nullptr);
    virtual ~PlayerFootstep();
    PlayerFootstep(const PlayerFootstep&) = delete;
    PlayerFootstep& operator=(const PlayerFootstep&) = delete;

    void EnableFootsteps(bool makeFootsteps, bool playSounds);
    void Reset();
    // Another model (the player changed outfits) keeps the prints.
    void SetModel(GrannyModel* model);
    void Update(float dt);
    void Render();
    GameSettings::GroundType FindDominantGroundType() const;
    void Serialize(Serializer* serializer, const char* name);

    std::list<Footstep> footsteps;
    GrannyModel* playerModel = nullptr;
    Player* player = nullptr;
    bool shouldMakeFootsteps = true;
    bool shouldPlayFootstepSounds = true;
    bool rightFootDown = true;
    bool leftFootDown = true;
    int leftFootIndex = -1;
    int rightFootIndex = -1;
    Texture* footprintTexture = nullptr;
    Texture* footprintTextureBright = nullptr;
    // Negative: no prints on that ground.
    float footprintAtlasIndexOffset[GameSettings::GROUND_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.5f};
    float footLength = 0.2f;
    float footWidth = 0.1f;
    float threshold = 0.4f;
    float squaredThreshold = 0.16f;
    float depthbias = -0.00005f;

protected:
    // The foot bone's posed matrix in model space.
    virtual void GetFootMatrix(int bone, Matrix4& matrix) const;

private:
    void FindFootBones();
    void CheckFoot(int bone, bool& down, bool rightFoot, float liftHeight, const Matrix4& world);
    void BuildFootstep(const Vector3& point, const Vector3& normal, bool rightFoot);
    // Writes the prints' vertices to the pipe (wii/).
    static void DrawPrints(const Footstep* const* prints, unsigned count);
};
