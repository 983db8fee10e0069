#pragma once
// The in-game heads-up display: owns every HUD item (kept sorted by render
// layer), the standard text panels, the gesture hints, the saving indicator
// and the cinematic bars. Other code never draws HUD elements itself: it
// creates or looks up items by name and calls the display operations.

#include "Game/HUD/HudGesture.h"
#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/Fader.h"

#include <string>
#include <vector>

class HudItem;
class HudLegend;
class HudPlayerStatus;
class HudSaveMessage;
class MenuRectStack;
class Texture;

class Hud : public Singleton<Hud>, public Object
{
public:
    enum HudItemType
    {
        HUD_BASE = 0,
        HUD_PERCENTAGE_BAR = 1,
        HUD_LEGEND = 2,
        HUD_HEALTH_AND_CHARGE = 3,
        HUD_LEGEND_INITIALIZED = 4,
        HUD_SAVE_MESSAGE = 5,
        HUD_SAFE_AREA = 6,
        HUD_OXYGEN_BOTTLE = 7,
        HUD_RECORDER = 8,
        HUD_IMAGE = 9,
        HUD_CROSSHAIR = 10,
        HUD_COLLECTED_SYMBOLS = 11,
        HUD_GESTURE = 12,
    };
    // Logical input actions of the paged texts.
    static constexpr int ACTION_ADVANCE_TEXT = 123;
    static constexpr int ACTION_CLOSE_TEXT = 124;
    static constexpr int RESERVED_ITEMS = 30;
    static constexpr float GESTURE_FADE_TIME = 0.5f;

    Hud();
    ~Hud() override;

    const char* GetClassName() const override { return "Hud"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void Init();
    void Exit();
    void OnLevelInit();
    void OnLevelExit();
    void Update(float deltaTime);
    void Render();
    // The HUD's rectangles: the 800 x 600 layout over the full screen, then the
    // 1024 x 576 reference screen centred in it (the reference screens are
    // left set; the caller keeps the previous ones).
    static void PushLayout(MenuRectStack& stack);

    // ---- Items ----
    HudItem* CreateItem(const HudItemType& type, const char* name);
    HudLegend* LegendCreate(const char* name);
    // Null when absent.
    HudItem* GetItem(const char* name) const;
    HudItem* FindItem(const char* name) const { return GetItem(name); }
    HudPlayerStatus* GetHealthBar() const;
    // False when none has the name, or when it is one of the panels the HUD
    // itself points to.
    bool DestroyItem(const char* name);
    bool IsPickupVisible() const;
    int GetGestureStepCount(GestureTypes gesture) const;
    GestureStep* GetGestureStep(GestureTypes gesture, int index);
    Vector2* GetGestureSize(GestureTypes gesture);
    const std::vector<HudItem*>& GetItems() const { return hudItems; }

    // ---- Display calls ----
    void DisplayContextActionText(const char* text, float seconds, bool lockThisFrame);
    void HideContextActionText(bool atOnce);
    void DisplayAButton(const char* text, float seconds, bool lockThisFrame);
    void HideAButton(bool atOnce);
    void DisplayMissionText(const char* text, float seconds);
    void HideMissionText(bool atOnce);
    void DisplayGodText(const char* text, float seconds);
    void HideGodText(bool atOnce);
    void DisplayContextText(const char* text);
    void DisplayPersistentGodText(const char* text);
    void DisplayPickupText(int itemId, bool unlockPlayer);
    void DisplayPickupText(const char* text, const char* title, const char* modelName, bool unlockPlayer);
    void EndContextTextDisplay();
    void EndPersistentGodTextDisplay();
    void EndPickupTextDisplay();
    void ShowGesture(GestureTypes gesture, bool rightSide);
    void HideGesture(bool rightSide);
    void DisplaySaveMessage();
    void FadeCinematicBarsTo(float target, float seconds);

    // The shown items with their screen rectangles, for the run account.
    std::string DescribeShown() const;

    std::vector<HudItem*> hudItems;
    Texture* symbolTextures[4] = {};
    Texture* symbolTexturesFull[4] = {};
    Texture* ripSoulSymbol = nullptr;
    Texture* ripOpenSymbol = nullptr;
    Fader cinematicBarsFader{0.0f};
    float cinematicBarsPercentage = 0.1f;
    bool areCinematicBarsVisible = false;
    bool dirty = false;
    HudLegend* contextMessage = nullptr;
    HudLegend* missionText = nullptr;
    HudLegend* godText = nullptr;
    HudLegend* persistentGodText = nullptr;
    HudLegend* contextText = nullptr;
    HudLegend* pickupText = nullptr;
    HudLegend* buttonA = nullptr;
    HudSaveMessage* saveMessage = nullptr;
    HudGesture* gestureLeftSide = nullptr;
    HudGesture* gestureRightSide = nullptr;
    HudLegend* gestureBackground = nullptr;
    bool contextMessageCalled = false;
    float contextMessageTimeToShow = 0.0f;
    bool lockContextMessageThisFrame = false;
    bool missionTextCalled = false;
    float missionTextTimeToShow = 0.0f;
    bool godTextCalled = false;
    float godTextTimeToShow = 0.0f;
    bool buttonATextCalled = false;
    float buttonATimeToShow = 0.0f;
    bool lockButtonAThisFrame = false;
    float maxCharactersPerSecond = 10.0f;
    float maxCharactersPerSecondFastForward = 500.0f;
    float currentMaxCharsPerSecond = 0.0f;
    float currentMaxCharacters = 0.0f;
    bool displayContextText = false;
    bool displayPickupText = false;
    bool displayPersistentGodText = false;
    bool persistentTextDisplayed = false;
    bool unlockPlayerWhenFinished = false;
    bool unpauseGame = false;
    GestureConfig gestureConfig[GESTURETYPE_COUNT];

private:
    void CreateAllMessages();
    void AddItem(HudItem* item);
    void StartPagedText(HudLegend* panel, const char* text);
    void ShowTimedPanel(HudLegend* panel, const char* text, float seconds, bool& called, float& timeToShow);
    // The two halves the pickup displays share: before and after the model.
    void StartPickupText();
    void ShowPickupText(const char* text, const char* title, float fadeTime, bool unlockPlayer);
    // The shared step of the three paged displays; true when it ended.
    bool UpdatePagedText(HudLegend* panel, float deltaTime);
    void UpdateTimedPanel(HudLegend* panel, bool& called, float& timeToShow, float deltaTime, bool hideAtOnce);
    void ResetDisplays();
    void RenderCinematicBars();
    bool IsStandardPanel(const HudItem* item) const;
};
