#pragma once
// The console's home-button menu, wrapped: it loads the menu's files for the
// console's language, suspends the frame-rate limit, rumble and controller
// settings while the menu is open, feeds the menu the pointer or Classic
// Controller cursor every frame, draws it and reports whether the player chose
// to return to the console menu (exit code 1) or to reset (2). While it is
// shown the frame loop updates the menu instead of the game.

#include "Library/Base/Singleton.h"
#include "Library/Platform/Platform.h"

#include <memory>
#include <vector>

// The menu library's records stay behind forward declarations, so that the
// header is free of the console's headers.
struct HBMDataInfo;
struct HBMControllerData;

class HomeButton : public Singleton<HomeButton>
{
public:
    static constexpr unsigned HBM_MEMORY_SIZE = 0x80000;
    static constexpr unsigned SOUND_BUFFER_SIZE = 100096;
    static constexpr int CONTROLLERS = 4;
    // Stick and pad cursor divisor (256/9).
    static constexpr float STICK_MOVE_COE = 28.4444447f;
    // Where the menu's files lie on the disc.
    static const char* const FOLDER;

    HomeButton();
    ~HomeButton() override;

    void Init();
    void Exit();
    // Opens the menu; nothing if it is open already.
    void Show();
    // Lets the menu black the picture out (a reset or power request).
    void FadeOut();
    bool IsShown() const { return isShown; }
    int GetExitCode() const { return exitCode; }
    void Update(float dt);
    void Render();

    // The cursor from the Classic Controller's pad (held buttons) or left
    // stick, clamped to -1..1; true when it moved.
    static bool CalcDigitalCursorPos(unsigned long buttons, float& x, float& y);
    static bool CalcAnalogCursorPos(float stickX, float stickY, float& x, float& y);
    static int SoundCallback(int event, int id);

    // The record the menu was created with (tests).
    const HBMDataInfo& GetDataInfo() const { return *hbmInfo; }
    const HBMControllerData& GetControllerData() const { return *conData; }

    // 1: the menu is drawn over black (opened during a cutscene); 0: over the
    // picture captured when it opened.
    int backFlag = 0;
    // Host addition: the layout file chosen for the console language.
    const char* GetLayoutFile() const { return layoutFile; }

private:
    void InitHomeButtonInfo(HBMDataInfo* info);
    void LoadSound();
    // Reads a whole file of the menu's folder into memory of the hint (its
    // length rounded up to 32 bytes); null, with a warning naming the file,
    // when it is missing or shorter than it claims.
    void* ReadDvdFile(const char* path, HeapHint hint, unsigned long& size);
    void InitCursorPos(HBMControllerData* controllers);
    // Back to the game: the saved settings come back.
    void Close();

    bool isShown = false;
    bool drawModeFlag = false;
    float maxFps = 30.0f;
    int exitCode = 0;
    void* hbmBuffer = nullptr;
    void* sound_buf = nullptr;
    void* sound_data = nullptr;
    std::vector<void*> tidyUp;
    std::unique_ptr<HBMDataInfo> hbmInfo;
    std::unique_ptr<HBMControllerData> conData;
    bool forceFeedback = true;
    int controllerCount = 1;
    bool controllerDpd[CONTROLLERS] = {};
    const char* layoutFile = "";
};
