#pragma once
// The player's tape recorder: while a script asks to record every frame the
// player holds it up (start, loop and end animations) and the recorded time
// grows towards the time needed; a HUD item shows the fraction. A request
// that stops lets the animations run out by themselves.

#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class Recorder : public Singleton<Recorder>, public Object, public AnimationSyncListener
{
public:
    enum AnimationStage
    {
        STAGE_IDLE = 0,
        STAGE_START = 1,
        STAGE_LOOP = 2,
        STAGE_STOP = 3,
    };
    static constexpr const char* HUD_ITEM_NAME = "recorder";

    ~Recorder() override;
    const char* GetClassName() const override { return "Recorder"; }
    void Serialize(Serializer*, const char*) override {}
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    void Init();
    void Exit();
    void OnLevelExit();
    void Update(float dt);
    void SetRecordingTime(float seconds) { recordingTimeNecessary = seconds; }
    void Recording();
    // The script asks for the HUD item this frame.
    void ShowHud() { showHud = true; }
    // 0 to 1; a time needed of 0 or less reads as done.
    float GetPercentageRecorded() const;

    float recordingTimeNecessary = 3.0f;
    bool recording = false;
    float currentRecordingTime = 0.0f;
    AnimationStage currentStage = STAGE_IDLE;
    AnimationStage requestedStage = STAGE_IDLE;
    bool endStartAnim = false;
    bool endEndAnim = false;
    bool showHud = false;

private:
    void UpdateAnimations();
    void EndRecording();
    bool listening = false;
};
