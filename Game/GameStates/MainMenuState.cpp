/*
 * Runs the title screen as a state that holds its resources from Init to Exit. Init takes a
 * reference on the splash texture, loads the menu sounds and the saved settings and starts the
 * music; Exit drops the texture, hands the music over and frees the sounds. In between, Update
 * moves one timer that drives the fade-in and holds back the main-flag check, and it opens the
 * save-slot menu on confirm. Render2d draws the picture and the prompt and changes none of the
 * state's fields.
 */
#include "Game/GameStates/MainMenuState.h"

#include "Game/GameSettings.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameState, MainMenuState> registerMainMenuState("MainMenuState");

// A reference to this empty function from another file makes the linker keep this object file, and
// with it the static registration above, when the code comes from a library.
void LinkMainMenuState() {}

namespace
{

constexpr float REFERENCE_WIDTH = 1024.0f;
constexpr float REFERENCE_HEIGHT = 576.0f;
constexpr int TITLE_MENU_CLOSE_FLAGS = 5;

constexpr float LAYOUT_WIDTH = 1280.0f;
constexpr float LAYOUT_HEIGHT = 720.0f;

constexpr const char* GUI_SOUND_GROUP = "ZAV_01/Sfx/GUI";

// The 800 x 600 area of the 1280 x 720 layout, centred on the screen.
FRect SplashArea()
{
    // Has to stay a named local: it works through its lifetime, which must last until ConvertRect
    // below has returned.
    const Align2d::ReferenceScreenScope layout(LAYOUT_WIDTH, LAYOUT_HEIGHT, Align2d::currentSize.x,
                                               Align2d::currentSize.y);
    // (1280 - 800) / 2 = 240 and (720 - 600) / 2 = 60, so the area starts at (240, 60).
    const FRect area((LAYOUT_WIDTH - 800.0f) * 0.5f, (LAYOUT_HEIGHT - 600.0f) * 0.5f, 800.0f, 600.0f);
    return Align2d::ConvertRect(area, Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_CENTER,
                                Align2d::SIZE_ALIGN_FULLSCREEN, Align2d::SIZE_ALIGN_FULLSCREEN);
}

} // namespace

bool MainMenuState::Init()
{
    // Paired with the pop near the end of Init; a return added between the two would leave the
    // direction pushed.
    PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
    BaseState::Init();
    splashScreen = TextureManager::Instance().Load("<CP>/Menu/Textures/splashScreen.tga", 1, false, true,
                                                   true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    SoundEngine& sound = SoundEngine::Instance();
    if (SoundGroup* gui = sound.GetSoundGroup(GUI_SOUND_GROUP))
        gui->LoadEventData(true);
    // A refused options file is reported by the manager and left as it is:
    // only the player's next save of the options writes it again.
    if (!SaveGameManager::Instance().LoadSettings() && RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note("options file refused: the options stay as they are until the player saves them");
    sound.SetReverb("big_cave", 1.0f);
    GameSettings::Instance().SetGamePaused(false, false);
    sound.SetMasterVolume(1.0f, 1.0f);
    musicEvent = sound.CreateEvent("ZAV_01/music/MUS_FRONTEND01", false);
    if (musicEvent)
        musicEvent->FadeIn(2.0f, false);
    timer = 0.0f;
    PopHeapAllocDirection();
    WiiInput::Instance().EnableDPD(0, true);
    return true;
}

bool MainMenuState::Update(float dt)
{
    BaseState::Update(dt);
    // Sees the timer of the previous frame: if a 0.04 s frame raises it from 0.48 to 0.52, the
    // check first runs one frame later.
    if (timer > FADE_IN_TIME)
        MainProgram::Instance().CheckMainFlags(dt);

    MenuManager& menus = MenuManager::Instance();
    // The timer is not tested here, so a confirm during the fade-in already counts. The input is
    // read only if no full-screen menu is up and the screen has not reacted yet.
    if (!menus.IsFullScreen() && inputEnabled &&
        InputController::Instance().ReadInput(ACTION_CONFIRM, 0) != 0.0f)
    {
        Cursor::Instance().ShowCursor(0.0f);
        menus.PlaySfx(MenuManager::MENUSOUND_ACCEPT);
        menus.inputTimer = 0.0f;
        menus.ShowMenu("SaveSlotSelectionMenu");
        inputEnabled = false; // the title screen reacts only once
    }

    if (timer < FADE_IN_TIME)
    {
        timer += dt;
        // A timer of 0.1 s gives alpha 0.2; the clamp catches the last step, where 0.52 / 0.5
        // would give 1.04.
        ScreenFader::Instance().SetAlpha(std::min(timer / FADE_IN_TIME, 1.0f));
    }
    else
    {
        ScreenFader::Instance().SetAlpha(1.0f);
        // Must stay above FADE_IN_TIME: it keeps later frames in this branch and lets the
        // main-flag check run.
        timer = 1.0f;
    }
    ScriptableScreenFader::Instance().SetAlpha(1.0f);
    return true;
}

bool MainMenuState::Render2d()
{
    ::Render2d& render2d = ::Render2d::Instance();
    render2d.RenderQuad(Align2d::fullscreenRect, Color::BLACK);

    const FRect area = SplashArea();
    {
        const Align2d::ReferenceScreenScope splash(REFERENCE_WIDTH, REFERENCE_HEIGHT, area.width,
                                                   area.height);
        // A 720 x 405 picture in 1024 x 576 units, centred across but placed above the middle.
        const Vector2 reference[4] = {{152.0f, 53.0f}, {872.0f, 53.0f}, {872.0f, 458.0f}, {152.0f, 458.0f}};
        Vector2 corners[4];
        // Scales the reference corners into the area: with 800 x 600 at (240, 60), x 152 becomes
        // 240 + 118.75 = 358.75.
        for (int i = 0; i < 4; ++i)
            corners[i] = Vector2(area.x + reference[i].x * area.width / REFERENCE_WIDTH,
                                 area.y + reference[i].y * area.height / REFERENCE_HEIGHT);
        Align2d::CorrectRatio(corners, 4);
        const Color white[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        // A free quad draws its texture only with coordinates.
        Vector2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        render2d.RenderQuad(corners, splashScreen, white, uvs, true, nullptr);
    }

    TextDisplay& text = TextDisplay::Instance();
    text.PushStyle();
    // Maps the sine from -1..1 to 0..1, so the prompt pulses between invisible and opaque, once
    // per 2 pi / 5, about 1.26 units of game time.
    const float alpha = 0.5f * (1.0f + std::sin(5.0f * TimeInfo::Instance().gameTime));
    text.fontStyle.textColor[0] = text.fontStyle.textColor[1] = Color(1.0f, 1.0f, 1.0f, alpha);
    text.fontStyle.hasGradient = false;
    RenderTextWii();
    text.PopStyle();
    return true;
}

void MainMenuState::RenderTextWii()
{
    MenuRectStack stack;
    TextDisplay& text = TextDisplay::Instance();
    // Converts a layout rectangle to the screen, then through the menu transform. The result is
    // rebuilt from two opposite corners, so it keeps position and size but could not carry a
    // rotation.
    const auto place = [&](const FRect& reference)
    {
        const FRect converted = Align2d::ConvertRect(
            reference, Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
            Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
        Vector2 corners[4];
        stack.Transform(converted, corners);
        return FRect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
    };
    // The symbol ends at 700 + 45 = 745, which leaves a gap of 5 units before the prompt at 750.
    text.Draw("<font symbols>a</font>", place(FRect(700.0f, 435.0f, 45.0f, 45.0f)));
    text.Draw(TextManager::Instance().GetText(TEXT_PROMPT, 0), place(FRect(750.0f, 435.0f, 280.0f, 45.0f)));
}

bool MainMenuState::Exit()
{
    if (splashScreen)
        splashScreen->RemoveReference();
    splashScreen = nullptr;
    MenuManager::Instance().CloseAllMenus(TITLE_MENU_CLOSE_FLAGS);
    Cursor::Instance().HideCursor(0.0f);
    SoundEngine& sound = SoundEngine::Instance();
    if (musicEvent)
    {
        // The fade outlasts this state, so the sound engine takes over the event once the fade has
        // been started.
        musicEvent->FadeOut(1.0f);
        sound.HandEventControlToSoundEngine(musicEvent);
    }
    // The menu sounds' data goes with the state that loaded it, before the
    // switch unloads the project and its groups.
    if (SoundGroup* gui = sound.GetSoundGroup(GUI_SOUND_GROUP))
        gui->FreeEventData(false);
    sound.SetReverb("none", 1.0f);
    GameText::Instance().Clear();
    TextDisplay::Instance().Reset();
    Debug::Instance().ClearWatches();
    BaseState::Exit();
    return true;
}
