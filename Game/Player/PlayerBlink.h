#pragma once
// The player's eyelids blink at random intervals; a script can keep the eyes
// open for a while. A prop showing the player's model uses the eyelid update too.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class GrannyModel;

class PlayerBlink : public Singleton<PlayerBlink>, public Object
{
public:
    enum BlinkState
    {
        STATE_WAITING = 0,
        STATE_CLOSING = 1,
        STATE_OPENING = 2,
    };
    struct EyeData
    {
        int topBone = -1;
        int bottomBone = -1;
        float topAngle = 0.1f;
        float bottomAngle = -0.06f;
    };

    const char* GetClassName() const override { return "PlayerBlink"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Finds the eyelid bones of the player's model.
    void OneTimeInit();
    void OnLevelInit() { Restart(); }
    void OnLevelExit() {}
    void Update(float dt);
    void UpdateModel(GrannyModel* model);
    void DisableBlinking(float seconds);
    void Restart();

    int state = STATE_WAITING;
    float totalTime = 0.0f;
    float nextBlinkTime = 0.0f;
    float currentFactor = 0.0f;
    EyeData eyesData[2]; // right eye first
    float minInterval = 3.0f;
    float maxInterval = 6.0f;
    float blinkTime = 0.05f;

private:
    // Turns the lid bones of the model's local pose (wii/).
    void RotateLids(GrannyModel* model);
};
