#pragma once
// Stand-in for the console's home-button menu library. It keeps the state a
// caller relies on (created, initialised, sounds, adjustment flag, black-out)
// and reports a selected button; it draws nothing and does not look into the
// menu's files (the caller reads them and hands over the buffers). The choice
// comes from the host: the input script's `home-choice` or HBMHostSetChoice
// (Console/HBM/HBMHost.h). Main thread only, like the library it stands for.

#include <cstdint>

struct KPADStatus;

// What HBMCalc reports.
enum HBMSelectBtnNum : int32_t
{
    HBM_SELECT_NULL = -1,    // nothing chosen yet: the menu stays open
    HBM_SELECT_HOMEBTN = 0,  // back to the game
    HBM_SELECT_BTN1 = 1,     // return to the console menu
    HBM_SELECT_BTN2 = 2,     // reset
};

// Sound events of the menu reach the caller through this; it returns 0.
using HBMSoundCallback = int32_t (*)(int32_t event, int32_t id);

// The set-up record HBMCreate takes.
struct HBMDataInfo
{
    void* layoutBuf;          // the language's layout archive
    void* speakerSeBuf;       // the speaker-sound archive
    void* msgBuf;             // the message table
    void* configBuf;          // the configuration file
    uint32_t configBufSize;
    void* mem;                // working memory and its size
    uint32_t memSize;
    HBMSoundCallback soundCallback;
    int32_t language;         // 0 Japanese (and any other), 1 English ... 6 Dutch
    int32_t cursor;           // cursor style flag
    float frameDelta;         // animation step per frame (1.2 at 50 Hz, else 1.0)
    float adjustH;            // horizontal adjustment (wide picture)
    float adjustV;            // vertical adjustment
    void* allocator;          // optional allocator of the menu; may be null
};

// One controller as the menu sees it.
struct HBMKPadData
{
    const KPADStatus* status; // newest sample; null: no controller
    float posX, posY;         // cursor, -1..1
    int32_t useDevice;        // cursor source flag
};

struct HBMControllerData
{
    HBMKPadData pads[4];
};

// Working memory the menu needs at least.
constexpr uint32_t HBM_MIN_MEM_SIZE = 0x80000;
// HBMCalc frames the black-out lasts before the menu closes with HBM_SELECT_HOMEBTN.
constexpr int32_t HBM_BLACKOUT_FRAMES = 15;

// Creates the menu. Refused (the menu stays absent) without working memory
// of HBM_MIN_MEM_SIZE; HBMHostIsCreated tells. File buffers may be null (a
// data root without the menu's files): they are only recorded.
void HBMCreate(const HBMDataInfo* info);
void HBMDelete();
// Opens the created menu: nothing selected, no black-out.
void HBMInit();
// One frame of the menu. HBM_SELECT_NULL while it stays open, else the
// selected button (which it keeps reporting until the next HBMInit).
HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers);
void HBMDraw();
// Starts fading the picture to black; the menu then closes by itself.
void HBMStartBlackOut();
HBMSelectBtnNum HBMGetSelectBtnNum();
// Tells the menu the picture is 16:9.
void HBMSetAdjustFlag(bool wide);

void HBMCreateSound(void* soundData, void* soundBuf, uint32_t soundBufSize);
void HBMDeleteSound();
void HBMUpdateSound();
