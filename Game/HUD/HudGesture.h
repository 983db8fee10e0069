#pragma once
// The gesture hints of the HUD: an animation of steps (image, blank, or a
// dummy that is skipped) cut from one texture, configured per gesture type.

#include "Game/HUD/HudItem.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/String.h"

#include <vector>

enum GestureTypes : int
{
    GESTURETYPE_LEFT_SLASH = 0,
    GESTURETYPE_LEFT_PUNCH = 1,
    GESTURETYPE_RIGHT_SLASH = 2,
    GESTURETYPE_RIGHT_PUNCH = 3,
    GESTURETYPE_WIGGLE = 4,
    GESTURETYPE_ROTATING_REMOTE = 5,
    GESTURETYPE_BALANCE = 6,
    GESTURETYPE_BALANCE_2 = 7,
    GESTURETYPE_RESCUE = 8,
    GESTURETYPE_RIP = 9,
    GESTURETYPE_COUNT = 10,
};

struct GestureStep
{
    enum Type : int
    {
        TYPE_IMAGE = 0,
        TYPE_BLANK = 1,
        TYPE_DUMMY = 2,
    };
    int type = TYPE_IMAGE;
    float time = 0.0f;
    FRect textureRect; // texture coordinates 0..1
    Vector2 offset = Vector2(0.0f, 0.0f);
};

class GestureConfig : public Object
{
public:
    // A settings file may ask for no more steps than this.
    static constexpr int MAX_STEPS = 64;

    GestureConfig() = default;
    GestureConfig(const GestureConfig&) = delete;
    GestureConfig& operator=(const GestureConfig&) = delete;
    ~GestureConfig() override { CleanUp(); }

    const char* GetClassName() const override { return "GestureConfig"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void CleanUp();

    String filename;
    std::vector<GestureStep> steps;
    Texture* texture = nullptr;
    Vector2 overallSize = Vector2(0.0f, 0.0f);
};

class HudGesture : public HudItem
{
public:
    static const char* const GESTURE_NAMES[GESTURETYPE_COUNT];
    static constexpr float FADE_TIME = 0.5f;

    HudGesture() = default;
    ~HudGesture() override;

    const char* GetClassName() const override { return "HudGesture"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render(MenuRectStack* stack) override;
    void Update(float deltaTime) override;
    void OnLevelExit() override { Exit(); }

    void Init(Texture* texture, GestureTypes gesture);
    void Exit();
    // To the next shown step; a configuration of dummies only ends on no step.
    void NextStep();
    // The step shown now, or null.
    const GestureStep* GetCurrentStep() const;

    Texture* gestureTexture = nullptr;
    FRect displayRect;
    GestureTypes type = GESTURETYPE_LEFT_SLASH;
    float timer = 0.0f;
    int currentStep = -1;
};
