#pragma once
// A box that blends the sound of one place into another as the player walks
// through it, from its blue end (z = 0 of the box) to its red end (z = 1).
// Half-way (where the designer put the middle) reverb, music, stinger,
// music volume and the level area switch to the side ahead; inside the inner
// area the ambience of slot 0 crossfades by hand with the position; the outer
// band (the additional area) drives slot 1; the sound groups of the side
// left behind are freed and those of the side reached loaded.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Library/Util/String.h"

#include <vector>

class MixerTransitionBox : public TriggerShape
{
public:
    enum ListenerPosition
    {
        POSITION_OUTSIDE = 0,
        POSITION_ADDITIONAL_AREA = 1,
        POSITION_INNER_AREA = 2,
    };
    enum Side
    {
        SIDE_BLUE = 0,
        SIDE_RED = 1,
    };

    // Event ids the names read turn into.
    static constexpr int ID_SILENCE = -1;     // "none"
    static constexpr int ID_DO_NOT_TOUCH = -2; // "do not touch" or empty
    // Box only.
    static constexpr int ALLOWED_TYPES = 1;
    // Group counts read beyond this are taken as corrupt.
    static constexpr int MAX_GROUPS = 64;
    static constexpr const char* HARD_SWITCH_WARNING = "MixerBox: HardAdditionalAreaSwitch happened\n";

    struct AudioSetting
    {
        String reverb;
        float reverbAmount = 0.0f;
        std::vector<String> loadGroups;
        String musicName;
        int musicId = -1;
        float musicVolume = 1.0f;
        String stingerName;
        int stingerId = -1;
        String ambienceName;
        int ambienceId = -1;
        float ambienceVolume = 1.0f;
        // 0 do not change, 1 both, 2 exterior, 3 interior.
        int areaType = 1;
    };

    MixerTransitionBox();
    ~MixerTransitionBox() override;

    const char* GetClassName() const override { return "MixerTransitionBox"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override;
    void OnEvent(const GameEvent& event) override;

    // The cross values from a position (world space).
    void CalculateCrossValue(const Vector3& position);
    float CalculateAdditionalValue();
    bool IsInsideInnerArea() const;
    // Name to id: "none" -1, "do not touch" or empty -2, else the sound engine's id.
    static int NameToId(const String& name);
    // The area call an area type makes; false for 0 (and unknown types): no call.
    static bool AreaOfType(int areaType, int& area);

    AudioSetting audioSettings[2];
    bool invertCrossFadeValue = false;
    bool isInsideAdditionalArea = false;
    bool isInsideCrossfadeArea = false;
    float percentageToMiddle = 0.5f;
    float crossZValue = 0.0f;
    float crossXValue = 0.0f;
    float crossMainValue = 0.0f;
    float lastCrossMainValue = 0.0f;
    float crossAdditionalValue = 0.0f;
    float lastCrossAdditionalValue = 0.0f;
    bool enteredAdditionalAreaFromOutside = true;
    bool enteredFromRedSide = false;
    float oldLastCrossValue = 0.0f;
    bool loadedRedGroups = false;
    bool loadedBlueGroups = false;
    float additionalToRed = 0.01f;
    float additionalToBlue = 0.01f;
    float additionalToRight = 0.01f;
    float additionalToLeft = 0.01f;
    bool useMusicVolumeSetting = true;
    bool useAmbienceVolumeSetting = true;
    bool wasInsideInnerArea = false;
    ListenerPosition listenerPosition = POSITION_OUTSIDE;
    float lastListenerSquareDistance = 1e10f;
    bool shouldLoadRedSoundGroups = false;
    bool shouldLoadBlueSoundGroups = false;

private:
    void SerializeSide(Serializer* serializer, Side side, const char* prefix);
    void SerializeGroups(Serializer* serializer, Side side, const char* countKey, const char* groupKey);
    // After a read: names to ids, the names cleared, data faults reported.
    void ApplyRead(const char* name);
    void SwitchToSide(Side side);
    void HardAdditionalAreaSwitch();
    void EnterAdditionalArea(bool fromOutside);
    void InsideAdditionalArea();
    void LeaveAdditionalArea();
    void EnterInnerArea();
    void InsideInnerArea();
    void LeaveInnerArea();
    void PrepareSoundGroups();
    void FreeGroups(Side side);
    bool AnyQueuedForFreeing(Side side) const;
    void LoadGroups(Side side, bool onlyUnloaded);
    // The position the cross values follow: the element that triggered, else the player.
    static bool PositionOf(const GameEvent& event, Vector3& position);
    void ReportCross(const char* what) const;
};
