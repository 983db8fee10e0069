#include "Game/HUD/Hud.h"

#include "Game/GameSettings.h"
#include "Game/HUD/HudItems.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Input/InputController.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Platform/Platform.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const HUD_SYMBOL_TEXTURES[4] = {
    "<PP>/Misc/Textures/SymbolLeft.tga", "<PP>/Misc/Textures/SymbolForward.tga",
    "<PP>/Misc/Textures/SymbolLeftL.tga", "<PP>/Misc/Textures/SymbolForwardL.tga"};

struct HudPanelLayout
{
    HudLegend* Hud::*member;
    const char* name;
    FRect textRect;
    bool centred;
    bool paged;
};

const HudPanelLayout HUD_PANELS[] = {
    {&Hud::contextMessage, "ContextMessage", FRect(0.0f, 400.0f, 800.0f, 100.0f), true, false},
    {&Hud::missionText, "MissionText", FRect(70.0f, 30.0f, 400.0f, 100.0f), false, false},
    {&Hud::godText, "GodText", FRect(70.0f, 120.0f, 400.0f, 100.0f), false, false},
    {&Hud::persistentGodText, "PersistentGodText", FRect(70.0f, 120.0f, 400.0f, 100.0f), true, true},
    {&Hud::contextText, "ContextText", FRect(102.0f, 408.0f, 800.0f, 78.0f), true, true},
    {&Hud::pickupText, "PickupText", FRect(525.0f, 110.0f, 250.0f, 215.0f), false, true},
    {&Hud::buttonA, "ButtonA", FRect(525.0f, 110.0f, 250.0f, 215.0f), true, false},
    {&Hud::gestureBackground, "GestureBackground", FRect(0.0f, 0.0f, 800.0f, 600.0f), true, false},
};

bool HudActionPressed(int action)
{
    return InputController::Instance().ReadInput(action, 0) != 0.0f;
}

bool HudTextDiffers(const HudLegend* panel, const char* text)
{
    return std::strcmp(panel->GetText(), text != nullptr ? text : "") != 0;
}
} // namespace

Hud::Hud()
{
    hudItems.reserve(RESERVED_ITEMS);
}

Hud::~Hud()
{
    for (HudItem* item : hudItems)
        delete item;
}

// ---- Lifecycle -----------------------------------------------------------------------------------

void Hud::Init()
{
    BeginAllocGroup(ALLOCGROUP_HUD);
    CreateAllMessages();
    for (int i = 0; i < 4; ++i)
        if (symbolTextures[i] == nullptr)
            symbolTextures[i] = LoadHudTexture(HUD_SYMBOL_TEXTURES[i]);
    if (ripSoulSymbol == nullptr)
        ripSoulSymbol = LoadHudTexture("<PP>/Misc/Textures/SymbolRipSoul.tga");
    if (ripOpenSymbol == nullptr)
        ripOpenSymbol = LoadHudTexture("<PP>/Misc/Textures/rip_symbol.tga");
    if (gestureLeftSide == nullptr)
    {
        gestureLeftSide = new HudGesture();
        gestureLeftSide->SetName("GestureLeft");
        gestureLeftSide->SetRenderLayer(10);
        AddItem(gestureLeftSide);
    }
    if (gestureRightSide == nullptr)
    {
        gestureRightSide = new HudGesture();
        gestureRightSide->SetName("GestureRight");
        gestureRightSide->SetRenderLayer(10);
        AddItem(gestureRightSide);
    }
    EndAllocGroup();
    dirty = true;
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
    {
        global->RemoveMember(this);
        global->AddMember(this, "Hud", false, false);
    }
    cinematicBarsFader.SetFade(0.0f);
    areCinematicBarsVisible = false;
}

void Hud::CreateAllMessages()
{
    for (const HudPanelLayout& layout : HUD_PANELS)
    {
        if (this->*layout.member != nullptr)
            continue;
        HudLegend* panel = new HudLegend();
        panel->SetName(layout.name);
        panel->Init();
        panel->textRect = layout.textRect;
        panel->centerText = layout.centred;
        panel->displayTextPaged = layout.paged;
        this->*layout.member = panel;
        AddItem(panel);
    }
    pickupText->instructionRectangle = FRect(745.0f, 320.0f, 35.0f, 35.0f);
    pickupText->modelArea = FRect(275.0f, 100.0f, 250.0f, 250.0f);
    pickupText->SetBackgroundTexture(LoadHudTexture("<CP>/Menu/Textures/inventory/item_overlay.tga"));
    buttonA->instructionRectangle = FRect(745.0f, 320.0f, 35.0f, 35.0f);
    buttonA->renderInstructionTextInImageRect = true;
    buttonA->SetRenderLayer(15);
    gestureBackground->SetBackgroundTexture(LoadHudTexture("<CP>/Menu/Textures/optionsMenu.tga"));
    gestureBackground->SetRenderLayer(5);
    gestureBackground->isVisible = false;
}

void Hud::Exit()
{
    for (GestureConfig& config : gestureConfig)
        config.CleanUp();
    ReleaseHudTexture(ripSoulSymbol);
    ReleaseHudTexture(ripOpenSymbol);
    for (Texture*& texture : symbolTextures)
        ReleaseHudTexture(texture);
    for (HudItem* item : hudItems)
        delete item;
    hudItems.clear();
    contextMessage = missionText = godText = persistentGodText = contextText = pickupText = buttonA = nullptr;
    gestureBackground = nullptr;
    saveMessage = nullptr;
    gestureLeftSide = gestureRightSide = nullptr;
    // A paged text cut off here must not run on in the panels of the next Init.
    displayContextText = displayPickupText = displayPersistentGodText = false;
    persistentTextDisplayed = false;
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
        global->RemoveMember(this);
}

void Hud::OnLevelInit()
{
    for (HudItem* item : hudItems)
        item->OnLevelInit();
}

void Hud::ResetDisplays()
{
    cinematicBarsFader.SetFade(0.0f);
    areCinematicBarsVisible = false;
    if (buttonA == nullptr)
        return;
    HideAButton(true);
    HideContextActionText(true);
    HideGodText(true);
    HideMissionText(true);
    EndContextTextDisplay();
    EndPersistentGodTextDisplay();
    EndPickupTextDisplay();
    if (gestureLeftSide)
        gestureLeftSide->Exit();
    if (gestureRightSide)
        gestureRightSide->Exit();
    gestureBackground->Fade(false, 0.0f);
    gestureBackground->isVisible = false;
}

void Hud::OnLevelExit()
{
    cinematicBarsFader.SetFade(0.0f);
    areCinematicBarsVisible = false;
    for (HudItem* item : hudItems)
        item->OnLevelExit();
    ResetDisplays();
}

// ---- Items ---------------------------------------------------------------------------------------

void Hud::AddItem(HudItem* item)
{
    hudItems.push_back(item);
    dirty = true;
}

HudItem* Hud::CreateItem(const HudItemType& type, const char* name)
{
    BeginAllocGroup(ALLOCGROUP_HUD);
    HudItem* item = nullptr;
    switch (type)
    {
    case HUD_PERCENTAGE_BAR:
        item = new HudPercentageBar();
        break;
    case HUD_LEGEND:
        item = new HudLegend();
        break;
    case HUD_HEALTH_AND_CHARGE:
        if (GetHealthBar() == nullptr)
        {
            HudPlayerStatus* status = new HudPlayerStatus();
            status->SetAlignment(Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_BOTTOMRIGHT_SCALE,
                                 Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
            status->SetName("PlayerHealthBar");
            AddItem(status);
        }
        EndAllocGroup();
        return nullptr;
    case HUD_LEGEND_INITIALIZED:
    {
        HudLegend* legend = LegendCreate(name);
        EndAllocGroup();
        return legend;
    }
    case HUD_SAVE_MESSAGE:
        if (saveMessage == nullptr)
        {
            saveMessage = new HudSaveMessage();
            saveMessage->SetName("SaveMessage");
            AddItem(saveMessage);
        }
        EndAllocGroup();
        return nullptr;
    case HUD_OXYGEN_BOTTLE:
        item = new HudOxygenBottle();
        item->SetAlignment(Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_BOTTOMRIGHT_SCALE,
                           Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
        break;
    case HUD_RECORDER:
        item = new HudRecorder();
        break;
    case HUD_IMAGE:
        item = new HudImage();
        break;
    case HUD_CROSSHAIR:
        item = new HudCrossHair();
        break;
    case HUD_COLLECTED_SYMBOLS:
        item = new HudCollectedSymbols();
        item->SetAlignment(Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_CENTER, Align2d::SIZE_SCALE_UNIFORM,
                           Align2d::SIZE_SCALE_UNIFORM);
        break;
    default:
        Error("Hud Item Type not supported!\n");
        EndAllocGroup();
        return nullptr;
    }
    item->SetName(name);
    AddItem(item);
    EndAllocGroup();
    return item;
}

HudLegend* Hud::LegendCreate(const char* name)
{
    HudLegend* legend = new HudLegend();
    legend->SetName(name);
    legend->Init();
    legend->SetTextRectangle(FRect(110.0f, 150.0f, 600.0f, 290.0f));
    AddItem(legend);
    return legend;
}

HudItem* Hud::GetItem(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (HudItem* item : hudItems)
        if (item->HasName(name))
            return item;
    return nullptr;
}

HudPlayerStatus* Hud::GetHealthBar() const
{
    return dynamic_cast<HudPlayerStatus*>(GetItem("PlayerHealthBar"));
}

bool Hud::IsStandardPanel(const HudItem* item) const
{
    for (const HudPanelLayout& layout : HUD_PANELS)
        if (this->*layout.member == item)
            return true;
    return item == saveMessage || item == gestureLeftSide || item == gestureRightSide;
}

bool Hud::DestroyItem(const char* name)
{
    const auto found = std::find_if(hudItems.begin(), hudItems.end(),
                                    [name](const HudItem* item) { return name && item->HasName(name); });
    if (found == hudItems.end())
        return false;
    // The HUD keeps pointers to its own panels: they go only with the HUD.
    if (IsStandardPanel(*found))
    {
        Warning("Hud: the item \"%s\" belongs to the HUD and stays\n", name);
        return false;
    }
    delete *found;
    hudItems.erase(found);
    return true;
}

bool Hud::IsPickupVisible() const
{
    return pickupText != nullptr && pickupText->isVisible;
}

int Hud::GetGestureStepCount(GestureTypes gesture) const
{
    return gesture >= 0 && gesture < GESTURETYPE_COUNT ? static_cast<int>(gestureConfig[gesture].steps.size()) : 0;
}

GestureStep* Hud::GetGestureStep(GestureTypes gesture, int index)
{
    if (index < 0 || index >= GetGestureStepCount(gesture))
        return nullptr;
    return &gestureConfig[gesture].steps[static_cast<size_t>(index)];
}

Vector2* Hud::GetGestureSize(GestureTypes gesture)
{
    return gesture >= 0 && gesture < GESTURETYPE_COUNT ? &gestureConfig[gesture].overallSize : nullptr;
}

// ---- Timed panels --------------------------------------------------------------------------------

void Hud::DisplayContextActionText(const char* text, float seconds, bool lockThisFrame)
{
    if (lockContextMessageThisFrame || contextMessage == nullptr)
        return;
    if (lockThisFrame)
        lockContextMessageThisFrame = true;
    if (HudTextDiffers(contextMessage, text))
    {
        contextMessage->SetText(text);
        if (text != nullptr && text[0] != '\0' && RunAccount::Instance().IsEnabled())
            RunAccount::Instance().Note((std::string("HUD context-action text: ") + text).c_str());
    }
    // A line asked for every frame stays: one that began to fade comes back.
    if (!contextMessage->isVisible || contextMessage->shouldFadeOut)
        contextMessage->Fade(true, -1.0f);
    contextMessageCalled = true;
    contextMessageTimeToShow = seconds;
}

void Hud::DisplayAButton(const char* text, float seconds, bool lockThisFrame)
{
    if (lockButtonAThisFrame || buttonA == nullptr)
        return;
    if (lockThisFrame)
        lockButtonAThisFrame = true;
    if (HudTextDiffers(buttonA, text))
        buttonA->SetText(text);
    if (!buttonA->isVisible)
        buttonA->Fade(true, 0.0f);
    buttonATextCalled = true;
    buttonATimeToShow = seconds;
}

void Hud::DisplayMissionText(const char* text, float seconds)
{
    ShowTimedPanel(missionText, text, seconds, missionTextCalled, missionTextTimeToShow);
}

void Hud::DisplayGodText(const char* text, float seconds)
{
    ShowTimedPanel(godText, text, seconds, godTextCalled, godTextTimeToShow);
}

void Hud::ShowTimedPanel(HudLegend* panel, const char* text, float seconds, bool& called, float& timeToShow)
{
    if (panel != nullptr && seconds > 0.0f)
    {
        if (HudTextDiffers(panel, text))
            panel->SetText(text);
        if (!panel->isVisible)
            panel->Fade(true, -1.0f);
        called = true;
    }
    timeToShow = std::max(seconds, 0.0f);
}

namespace
{
void HideHudPanel(HudLegend* panel, bool& called, float& timeToShow, bool atOnce)
{
    called = false;
    timeToShow = 0.0f;
    if (panel == nullptr || !panel->isVisible)
        return;
    if (atOnce)
        panel->isVisible = false;
    panel->Fade(false, -1.0f);
}
} // namespace

void Hud::HideContextActionText(bool atOnce)
{
    HideHudPanel(contextMessage, contextMessageCalled, contextMessageTimeToShow, atOnce);
}

void Hud::HideAButton(bool atOnce)
{
    HideHudPanel(buttonA, buttonATextCalled, buttonATimeToShow, atOnce);
}

void Hud::HideMissionText(bool atOnce)
{
    HideHudPanel(missionText, missionTextCalled, missionTextTimeToShow, atOnce);
}

void Hud::HideGodText(bool atOnce)
{
    HideHudPanel(godText, godTextCalled, godTextTimeToShow, atOnce);
}

void Hud::UpdateTimedPanel(HudLegend* panel, bool& called, float& timeToShow, float deltaTime, bool hideAtOnce)
{
    if (called)
    {
        timeToShow -= deltaTime;
        if (!(timeToShow > 0.0f))
            called = false;
    }
    if (!called && panel != nullptr && panel->isVisible)
    {
        if (hideAtOnce)
            panel->isVisible = false;
        panel->Fade(false, -1.0f);
    }
}

// ---- Paged texts ---------------------------------------------------------------------------------

void Hud::StartPagedText(HudLegend* panel, const char* text)
{
    GameSettings::Instance().SetGamePaused(true, false);
    contextMessageTimeToShow = 0.0f;
    contextMessageCalled = false;
    if (contextMessage)
        contextMessage->Fade(false, -1.0f);
    currentMaxCharacters = 0.0f;
    currentMaxCharsPerSecond = maxCharactersPerSecond;
    panel->ResetPages();
    panel->SetText(text);
    panel->maxCharactersToDisplay = 0;
    panel->Fade(true, -1.0f);
    persistentTextDisplayed = true;
}

void Hud::DisplayContextText(const char* text)
{
    if (contextText == nullptr)
        return;
    StartPagedText(contextText, text);
    displayContextText = true;
}

void Hud::DisplayPersistentGodText(const char* text)
{
    if (persistentGodText == nullptr)
        return;
    StartPagedText(persistentGodText, text);
    displayPersistentGodText = true;
}

void Hud::DisplayPickupText(int itemId, bool unlockPlayer)
{
    if (pickupText == nullptr)
        return;
    StartPickupText();
    const PlayerInventory::GameItemData* data = PlayerInventory::GetItemData(itemId);
    const int image = data->imageId;
    if (image >= 0 && image < PlayerInventory::MODEL_COUNT)
    {
        if (PlayerInventory::ITEM_MODEL_FILENAMES[image][0] != '\0')
            pickupText->SetModel(PlayerInventory::GetItemModelName(itemId).c_str());
        const PlayerInventory::ItemConfig& config = PlayerInventory::Instance().GetItemConfig(image);
        pickupText->modelOffset = config.offset;
        pickupText->modelRotation = config.rotation;
        pickupText->modelScale = config.scale;
    }
    TextManager& texts = TextManager::Instance();
    ShowPickupText(texts.GetText(data->nameId + 10, 0), texts.GetText(itemId, 0), 0.0f, unlockPlayer);
}

void Hud::DisplayPickupText(const char* text, const char* title, const char* modelName, bool unlockPlayer)
{
    if (pickupText == nullptr)
        return;
    StartPickupText();
    if (modelName == nullptr || modelName[0] == '\0')
        Error("Pickup Text didn't get a ModelName!\n");
    else
        pickupText->SetModel(modelName);
    ShowPickupText(text, title, -1.0f, unlockPlayer);
}

void Hud::StartPickupText()
{
    GameSettings::Instance().SetGamePaused(true, false);
    if (contextMessage)
        contextMessage->Fade(false, 0.0f);
    currentMaxCharacters = 0.0f;
    currentMaxCharsPerSecond = maxCharactersPerSecond;
    pickupText->FreeModel();
}

void Hud::ShowPickupText(const char* text, const char* title, float fadeTime, bool unlockPlayer)
{
    pickupText->ResetPages();
    pickupText->SetText(text);
    pickupText->titleText = title != nullptr ? String(title) : String();
    pickupText->maxCharactersToDisplay = static_cast<int>(currentMaxCharacters);
    pickupText->Fade(true, fadeTime);
    displayPickupText = true;
    persistentTextDisplayed = true;
    if (unlockPlayer)
        unlockPlayerWhenFinished = true;
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("HUD pickup panel shown: title \"%s\", model %s, game %s",
                                    title != nullptr ? title : "", pickupText->model != nullptr ? "shown" : "none",
                                    GameSettings::Instance().IsGameTimePaused() ? "paused" : "running")
                         .c_str());
}

void Hud::EndContextTextDisplay()
{
    if (contextText)
        contextText->Fade(false, -1.0f);
    unpauseGame = true;
    currentMaxCharsPerSecond = maxCharactersPerSecond;
    displayContextText = false;
}

void Hud::EndPersistentGodTextDisplay()
{
    if (persistentGodText)
        persistentGodText->Fade(false, -1.0f);
    unpauseGame = true;
    currentMaxCharsPerSecond = maxCharactersPerSecond;
    currentMaxCharacters = 0.0f;
    displayPersistentGodText = false;
}

void Hud::EndPickupTextDisplay()
{
    if (pickupText)
        pickupText->Fade(false, 0.0f);
    if (displayPickupText && RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note("HUD pickup panel closed");
    unpauseGame = true;
    currentMaxCharacters = 0.0f;
    currentMaxCharsPerSecond = maxCharactersPerSecond;
    displayPickupText = false;
    if (unlockPlayerWhenFinished && Player::singletonPointer != nullptr)
        Player::singletonPointer->shouldUnlock = true;
}

bool Hud::UpdatePagedText(HudLegend* panel, float deltaTime)
{
    bool ended = false;
    if (HudActionPressed(ACTION_CLOSE_TEXT))
    {
        panel->maxCharactersToDisplay = static_cast<int>(maxCharactersPerSecondFastForward);
        ended = true;
    }
    currentMaxCharacters += currentMaxCharsPerSecond * deltaTime;
    panel->maxCharactersToDisplay = static_cast<int>(currentMaxCharacters);
    if (panel->wholePageDisplayed)
    {
        if (!ended && HudActionPressed(ACTION_ADVANCE_TEXT))
        {
            if (!panel->NextPage())
                ended = true;
            else
            {
                currentMaxCharacters = 0.0f;
                panel->maxCharactersToDisplay = 0;
                currentMaxCharsPerSecond = maxCharactersPerSecond;
            }
        }
    }
    else if (HudActionPressed(ACTION_ADVANCE_TEXT))
        currentMaxCharsPerSecond = maxCharactersPerSecondFastForward;
    return ended;
}

// ---- Gestures ------------------------------------------------------------------------------------

void Hud::ShowGesture(GestureTypes gesture, bool rightSide)
{
    if (gesture < 0 || gesture >= GESTURETYPE_COUNT || gestureLeftSide == nullptr || gestureRightSide == nullptr)
        return;
    HudGesture* item = rightSide ? gestureRightSide : gestureLeftSide;
    item->Init(gestureConfig[gesture].texture, gesture);
    item->Fade(true, GESTURE_FADE_TIME);
    item->isVisible = true;
    FRect background;
    if (gestureLeftSide->isVisible)
    {
        const FRect& left = gestureLeftSide->displayRect;
        const FRect& right = gestureRightSide->displayRect;
        background = FRect(left.x, left.y, right.x + right.width - left.x, right.y + right.height - left.y);
    }
    else if (gestureRightSide->isVisible)
        background = gestureRightSide->displayRect;
    gestureBackground->backgroundRect = background;
    gestureBackground->Fade(true, GESTURE_FADE_TIME);
    gestureBackground->isVisible = true;
}

void Hud::HideGesture(bool rightSide)
{
    if (gestureLeftSide == nullptr || gestureRightSide == nullptr)
        return;
    HudGesture* item = rightSide ? gestureRightSide : gestureLeftSide;
    const HudGesture* other = rightSide ? gestureLeftSide : gestureRightSide;
    item->Fade(false, GESTURE_FADE_TIME);
    if (!(other->isVisible && !other->shouldFadeOut))
        gestureBackground->Fade(false, GESTURE_FADE_TIME);
}

void Hud::DisplaySaveMessage()
{
    if (saveMessage != nullptr)
        saveMessage->StartDisplayMessage();
}

void Hud::FadeCinematicBarsTo(float target, float seconds)
{
    if (target > 0.0f || cinematicBarsFader.GetRequestedValue() > 0.0f || cinematicBarsFader.GetValue() > 0.0f)
        areCinematicBarsVisible = true;
    cinematicBarsFader.FadeTo(target, seconds);
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(String::Create("cinematic bars to %.2f over %.2f s", static_cast<double>(target),
                                                   static_cast<double>(seconds))
                                        .c_str());
}

// ---- Frame ---------------------------------------------------------------------------------------

void Hud::Update(float deltaTime)
{
    if (dirty)
    {
        std::stable_sort(hudItems.begin(), hudItems.end(),
                         [](const HudItem* a, const HudItem* b) { return a->renderLayer < b->renderLayer; });
        dirty = false;
    }
    GameSettings& settings = GameSettings::Instance();
    if (unpauseGame)
    {
        unpauseGame = false;
        settings.SetGamePaused(false, false);
    }
    for (size_t i = 0; i < hudItems.size(); ++i)
        hudItems[i]->Update(deltaTime);
    if (!settings.IsGameTimePaused())
    {
        cinematicBarsFader.Update(deltaTime);
        if (cinematicBarsFader.GetValue() == 0.0f && cinematicBarsFader.GetRequestedValue() == 0.0f)
            areCinematicBarsVisible = false;
        UpdateTimedPanel(contextMessage, contextMessageCalled, contextMessageTimeToShow, deltaTime, false);
        UpdateTimedPanel(missionText, missionTextCalled, missionTextTimeToShow, deltaTime, false);
        UpdateTimedPanel(godText, godTextCalled, godTextTimeToShow, deltaTime, false);
    }
    UpdateTimedPanel(buttonA, buttonATextCalled, buttonATimeToShow, deltaTime, true);
    if (!displayContextText && !displayPickupText && !displayPersistentGodText)
        persistentTextDisplayed = false;
    if (displayContextText && UpdatePagedText(contextText, deltaTime))
        EndContextTextDisplay();
    if (displayPickupText && UpdatePagedText(pickupText, deltaTime))
        EndPickupTextDisplay();
    if (displayPersistentGodText && UpdatePagedText(persistentGodText, deltaTime))
        EndPersistentGodTextDisplay();
}

void Hud::PushLayout(MenuRectStack& stack)
{
    const FRect layout = Align2d::ConvertRect(FRect(0.0f, 0.0f, 800.0f, 600.0f), Align2d::COORD_ALIGN_CENTER,
                                              Align2d::COORD_ALIGN_CENTER, Align2d::SIZE_ALIGN_FULLSCREEN,
                                              Align2d::SIZE_ALIGN_FULLSCREEN);
    stack.Push(MenuRect(layout, 0.0f));
    Align2d::SetReferenceScreen(1024.0f, 576.0f, layout.width, layout.height);
    const FRect reference = Align2d::ConvertRect(FRect(0.0f, 0.0f, 1024.0f, 576.0f), Align2d::COORD_ALIGN_CENTER,
                                                 Align2d::COORD_ALIGN_CENTER, Align2d::SIZE_SCALE_UNIFORM,
                                                 Align2d::SIZE_SCALE_UNIFORM);
    stack.Push(MenuRect(reference, 0.0f));
    Align2d::SetReferenceScreen(1024.0f, 576.0f, reference.width, reference.height);
}

void Hud::Render()
{
    // The whole reference state comes back at the end.
    Align2d::ReferenceScreenScope saved(Align2d::referenceSize.x, Align2d::referenceSize.y, Align2d::currentSize.x,
                                        Align2d::currentSize.y);
    MenuRectStack stack;
    PushLayout(stack);

    const bool menuVisible = MenuManager::Instance().IsMenuVisible();
    const Player* player = Player::singletonPointer;
    for (HudItem* item : hudItems)
    {
        if (item == contextMessage)
            continue;
        if ((item == gestureLeftSide || item == gestureRightSide) && menuVisible)
            continue;
        if (item == buttonA && player != nullptr && player->IsSensing())
            continue;
        item->Render(&stack);
    }
    lockContextMessageThisFrame = false;
    lockButtonAThisFrame = false;

    RenderCinematicBars();
    if (contextMessage != nullptr && !menuVisible)
        contextMessage->Render(&stack);
}

void Hud::RenderCinematicBars()
{
    const float opacity = cinematicBarsFader.GetValue();
    if (!(opacity > 0.0f))
        return;
    // The bars lie across the whole frame, in its own pixels.
    const float width = Align2d::framebufferSize.x;
    const float height = Align2d::framebufferSize.y;
    const float barHeight = cinematicBarsPercentage * height;
    float margin = 0.0f;
    const CommonSettings& common = CommonSettings::Instance();
    if (common.letterBox && common.letterBoxAspect > 0.0f && width / height < common.letterBoxAspect)
        margin = 0.5f * (height - width / common.letterBoxAspect);
    const Color black(0.0f, 0.0f, 0.0f, std::min(opacity, 1.0f));
    Render2d& render2d = Render2d::Instance();
    render2d.RenderBox(FRect(0.0f, margin, width, barHeight), black, true);
    render2d.RenderBox(FRect(0.0f, height - margin - barHeight, width, barHeight), black, true);
}

std::string Hud::DescribeShown() const
{
    std::string text;
    char line[160];
    for (const HudItem* item : hudItems)
    {
        if (!item->isVisible)
            continue;
        FRect rect;
        if (const HudLegend* legend = dynamic_cast<const HudLegend*>(item))
            rect = item == gestureBackground ? legend->backgroundRect : legend->textRect;
        else if (const HudGesture* gesture = dynamic_cast<const HudGesture*>(item))
            rect = gesture->displayRect;
        else if (const HudPlayerStatus* health = dynamic_cast<const HudPlayerStatus*>(item))
            rect = FRect(health->position.x, health->position.y, 128.0f, 128.0f);
        else if (const HudSaveMessage* saving = dynamic_cast<const HudSaveMessage*>(item))
            rect = FRect(saving->position.x - 15.0f, saving->position.y - 15.0f, 288.0f, 36.0f);
        std::snprintf(line, sizeof(line), "%s%s (%.0f, %.0f, %.0f x %.0f) alpha %.2f", text.empty() ? "" : "; ",
                      item->GetName() ? item->GetName() : "?", rect.x, rect.y, rect.width, rect.height,
                      item->itemAlpha);
        text += line;
        // The save indicator's words tell saving from saved.
        if (const HudSaveMessage* saving = dynamic_cast<const HudSaveMessage*>(item))
            text += std::string(" text \"") + saving->currentText.c_str() + "\"";
        // A panel's rectangles as drawn, in shares of the frame (where a picture shows its letters
        // and model), with its title and text.
        const HudLegend* legend = dynamic_cast<const HudLegend*>(item);
        if (legend == nullptr || item == gestureBackground || !(Align2d::framebufferSize.x > 0.0f) ||
            !(Align2d::framebufferSize.y > 0.0f))
            continue;
        const auto onFrame = [&](const FRect& layoutRect)
        {
            // Window units corrected to the frame buffer's, as the 2D drawing does.
            const FRect drawn = Align2d::CorrectRatio(legend->ScreenRectOf(layoutRect));
            std::snprintf(line, sizeof(line), " within (%.3f, %.3f)-(%.3f, %.3f) of the frame",
                          drawn.x / Align2d::framebufferSize.x, drawn.y / Align2d::framebufferSize.y,
                          (drawn.x + drawn.width) / Align2d::framebufferSize.x,
                          (drawn.y + drawn.height) / Align2d::framebufferSize.y);
            return std::string(line);
        };
        text += onFrame(legend->textRect);
        if (!legend->titleText.IsEmpty())
            text += std::string(", title \"") + legend->titleText.c_str() + "\"" + onFrame(legend->titleRect);
        if (legend->model != nullptr)
            text += ", model" + onFrame(legend->modelArea);
        if (legend->GetText()[0] != '\0')
            text += std::string(", text \"") + legend->GetText() + "\"";
        // A paged text: whether what the box shows is its end or more pages follow.
        if (legend->displayTextPaged && legend->currentPage >= 0)
        {
            std::snprintf(line, sizeof(line), ", page %d%s", legend->currentPage + 1,
                          legend->isLastPageDisplayed ? ", the last" : ", more to come");
            text += line;
        }
    }
    if (cinematicBarsFader.GetValue() > 0.0f)
    {
        std::snprintf(line, sizeof(line), "%scinematic bars %.2f", text.empty() ? "" : "; ",
                      cinematicBarsFader.GetValue());
        text += line;
    }
    return text;
}

// ---- Settings ------------------------------------------------------------------------------------

void Hud::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Hud", name);
    SerializeFinite(serializer, "Cinematic bars height [0-0.5]", cinematicBarsPercentage);
    cinematicBarsPercentage = std::clamp(cinematicBarsPercentage, 0.0f, 0.5f);
    serializer->Section("Standard Messages", "Unknown");
    const struct
    {
        const char* key;
        HudItem* item;
    } panels[] = {{"Context Message", contextMessage}, {"Mission Text", missionText}, {"God Text", godText},
                  {"Persistent God Text", persistentGodText}, {"Context Text", contextText},
                  {"Pickup Text", pickupText}, {"A Button", buttonA}};
    for (const auto& panel : panels)
        if (panel.item != nullptr)
        {
            serializer->Hint(panel.key, "popup");
            serializer->Update(panel.key, panel.item);
        }
    SerializeFinite(serializer, "Max Char/second", maxCharactersPerSecond);
    SerializeFinite(serializer, "Max Char/second FF", maxCharactersPerSecondFastForward);
    maxCharactersPerSecond = std::max(maxCharactersPerSecond, 0.0f);
    maxCharactersPerSecondFastForward = std::max(maxCharactersPerSecondFastForward, 0.0f);
    if (saveMessage != nullptr)
        serializer->Update("Save Message", saveMessage);
    if (gestureLeftSide != nullptr)
        serializer->Update("Gesture Left Side", gestureLeftSide);
    if (gestureRightSide != nullptr)
        serializer->Update("Gesture Right Side", gestureRightSide);
    serializer->Section("Gesture Config", "Unknown");
    for (int i = 0; i < GESTURETYPE_COUNT; ++i)
    {
        serializer->Hint(HudGesture::GESTURE_NAMES[i], "popup");
        serializer->Update(HudGesture::GESTURE_NAMES[i], &gestureConfig[i]);
    }
    serializer->SectionEnd();
    serializer->SectionEnd();
    serializer->SectionEnd();
}

void Hud::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Hud", name);
    serializer->SectionEnd();
    if (serializer->IsReading())
        ResetDisplays();
}
