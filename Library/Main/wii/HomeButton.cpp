/*
 * Runs the console's HOME menu on top of the game. Init loads the menu's files and creates the
 * library from one record, hbmInfo, which is kept because Show creates the library anew from it at
 * each opening. Show saves the game's frame limit, rumble and controller settings before changing
 * them, and Close puts them back. In between, Update turns controller samples into cursor
 * positions and acts on the library's answer, while Render draws under its own matrices. Exit
 * frees the memory that Init gathered.
 */
#include "Library/Main/wii/HomeButton.h"

#include "Console/HBM/HBM.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Console/WPAD/KPAD.h"
#include "Console/WPAD/WPAD.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Util/String.h"

#include <algorithm>

const char* const HomeButton::FOLDER = "wii/homebutton";

namespace
{

// The pad directions the cursor follows (mask 0xC003).
constexpr unsigned long PAD_UP = 0x0001;
constexpr unsigned long PAD_LEFT = 0x0002;
constexpr unsigned long PAD_DOWN = 0x4000;
constexpr unsigned long PAD_RIGHT = 0x8000;
constexpr unsigned long PAD_MASK = PAD_UP | PAD_LEFT | PAD_DOWN | PAD_RIGHT;
constexpr float DIAGONAL = 0.7071f;

float Clamp1(float v)
{
    return std::min(1.0f, std::max(-1.0f, v));
}

// The hint and the alignment hold for this one allocation and are popped in the reverse order of
// their pushing. The caller owns the block.
void* AllocAligned32(unsigned long size, HeapHint hint)
{
    PushHint(hint);
    PushHeapAlignment(HEAPALIGNMENT_32);
    void* block = MemoryAlloc(size);
    PopHeapAlignment();
    PopHint();
    return block;
}

} // namespace

HomeButton::HomeButton()
    : hbmInfo(std::make_unique<HBMDataInfo>()), conData(std::make_unique<HBMControllerData>())
{
}

HomeButton::~HomeButton() = default;

void HomeButton::Init()
{
    BeginAllocGroup(ALLOCGROUP_HBM);
    const RenderDevice* device = GraphicsManager::Instance().renderDevice;
    drawModeFlag = device && device->IsWideScreen();
    isShown = false;
    exitCode = 0;
    // The console sets the paired-single quantisation registers 2-5 for the
    // menu library here; the host has none.
    tidyUp.reserve(8);
    // The record has to be filled, its work memory included, before HBMCreate reads it.
    InitHomeButtonInfo(hbmInfo.get());
    // This block is not put in tidyUp: Exit frees it on its own and uses the pointer to tell
    // whether there is a library to delete.
    hbmBuffer = AllocAligned32(HBM_MEMORY_SIZE, HEAPHINT_MEM2);
    hbmInfo->mem = hbmBuffer;
    hbmInfo->memSize = HBM_MEMORY_SIZE;
    hbmInfo->allocator = nullptr;
    HBMCreate(hbmInfo.get());
    HBMSetAdjustFlag(drawModeFlag);
    InitCursorPos(conData.get());
    LoadSound();
    EndAllocGroup();
}

void HomeButton::InitHomeButtonInfo(HBMDataInfo* info)
{
    // The console waits here until its system configuration is readable; the
    // stand-in's always is.
    const int language = SCGetLanguage() & 0xFF;
    static const char* const LAYOUTS[] = {"/homeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc",
                                          "/homeBtn_FRA.arc", "/homeBtn_SPA.arc", "/homeBtn_ITA.arc",
                                          "/homeBtn_NED.arc"};
    // Languages 1 to 6 have a layout of their own; 0 and anything above 6 fall back to the first
    // entry and are reported to the menu as 0. So 3 picks the FRA file, and 9 picks
    // "/homeBtn.arc".
    const bool ownLayout = language >= 1 && language <= 6;
    layoutFile = LAYOUTS[ownLayout ? language : 0];
    unsigned long size = 0;
    info->layoutBuf = ReadDvdFile(layoutFile, HEAPHINT_MEM2, size);
    info->speakerSeBuf = ReadDvdFile("/SpeakerSe.arc", HEAPHINT_MEM2, size);
    info->msgBuf = ReadDvdFile("/home.csv", HEAPHINT_MEM2, size);
    info->configBuf = ReadDvdFile("/config.txt", HEAPHINT_MEM2, size);
    // Each read overwrites size, so it must be taken straight after the configuration file's read.
    // It is the rounded length, or 0 if the read failed.
    info->configBufSize = static_cast<uint32_t>(size);
    info->soundCallback = SoundCallback;
    info->language = ownLayout ? language : 0;
    info->cursor = 0;
    info->adjustH = 26.0f / 19.0f;
    info->adjustV = 1.0f;
    // PAL runs at 50 fields a second instead of 60, so each frame counts for 60 / 50 = 1.2 steps
    // and the menu keeps its speed.
    info->frameDelta = VIGetTvFormat() == VI_TV_PAL ? 1.2f : 1.0f;
}

void* HomeButton::ReadDvdFile(const char* path, HeapHint hint, unsigned long& size)
{
    // Set first, so that every failing return leaves the caller with 0.
    size = 0;
    const String fullPath = String::Create("%s%s", FOLDER, path);
    FileSystem& fileSystem = FileSystem::Instance();
    File* file = fileSystem.Open(fullPath.c_str(), "r", FileSystem::OPEN_DIRECT);
    if (!file)
    {
        Warning("HomeButton: cannot open '%s'\n", fullPath.c_str());
        return nullptr;
    }
    const unsigned length = file->Length();
    // The menu's files come in whole 32-byte blocks; another length is not one of them.
    if (length % 32 != 0)
        Warning("HomeButton: '%s' is %u bytes, not whole 32-byte blocks: not a home-button file\n",
                fullPath.c_str(), length);
    // A length of 100 gives a block of 128 bytes, of which only the first 100 are filled. A length
    // of 0 allocates nothing and ends in the failure branch below.
    const unsigned long rounded = MemoryUtil::RoundUp<unsigned long>(length, 32);
    void* buffer = rounded != 0 ? AllocAligned32(rounded, hint) : nullptr;
    const unsigned read = buffer ? file->Read(buffer, length) : 0;
    fileSystem.Close(file);
    if (!buffer || read != length)
    {
        Warning("HomeButton: '%s' is shorter than its length (%u of %u bytes)\n", fullPath.c_str(), read,
                length);
        if (buffer)
            MemoryFree(buffer);
        return nullptr;
    }
    // From here tidyUp owns the buffer until Exit; callers keep plain pointers and must not free
    // them.
    tidyUp.push_back(buffer);
    size = rounded;
    return buffer;
}

void HomeButton::LoadSound()
{
    unsigned long size = 0;
    sound_data = ReadDvdFile("/HomeButtonSe.arc", HEAPHINT_MEM2, size);
    sound_buf = AllocAligned32(SOUND_BUFFER_SIZE, HEAPHINT_MEM2);
    tidyUp.push_back(sound_buf);
}

void HomeButton::InitCursorPos(HBMControllerData* controllers)
{
    for (HBMKPadData& pad : controllers->pads)
    {
        pad.posX = 0.0f;
        pad.posY = 0.0f;
        pad.useDevice = 0;
    }
}

int HomeButton::SoundCallback(int, int)
{
    return 0;
}

void HomeButton::Show()
{
    // A second pass would save the menu's own settings (no frame limit, rumble off) over the
    // game's, and Close would then restore the wrong ones.
    if (isShown)
        return;
    CommonSettings& settings = CommonSettings::Instance();
    maxFps = static_cast<float>(settings.maxFps);
    settings.maxFps = 0;

    GameQueries& game = GameQueries::Get();
    forceFeedback = game.IsRumbleEnabled();
    game.EnableRumble(false);

    WiiInput& input = WiiInput::Instance();
    controllerCount = input.GetMaxActiveControllers();
    input.SetMaxActiveControllers(CONTROLLERS);
    for (int i = 0; i < CONTROLLERS; ++i)
    {
        // The old pointer state is read before it is switched on, since Close needs it for each
        // controller.
        controllerDpd[i] = input.IsDPDEnabled(i);
        input.EnableDPD(i, true);
    }

    isShown = true;
    // The library still exists from Init or the previous opening, so it is deleted before being
    // created again from the same record.
    HBMDelete();
    HBMCreate(hbmInfo.get());
    HBMCreateSound(sound_data, sound_buf, SOUND_BUFFER_SIZE);
    HBMInit();
    HBMSetAdjustFlag(drawModeFlag);
    VISetGamma(VI_GAMMA_NEUTRAL);
}

void HomeButton::FadeOut()
{
    if (isShown)
        HBMStartBlackOut();
}

// One call moves the cursor by 1 / 28.44, about 0.035, so crossing from -1 to 1 takes about 57
// calls. Diagonals move 0.025 on each axis, which keeps the speed the same in all eight
// directions. y grows downwards. Opposite directions held together match no case and count as no
// movement, while a push against the edge still returns true.
bool HomeButton::CalcDigitalCursorPos(unsigned long buttons, float& x, float& y)
{
    const float s = 1.0f / STICK_MOVE_COE;
    const float d = DIAGONAL * s;
    float dx = 0.0f;
    float dy = 0.0f;
    switch (buttons & PAD_MASK)
    {
    case PAD_UP:
        dy = -s;
        break;
    case PAD_LEFT:
        dx = -s;
        break;
    case PAD_DOWN:
        dy = s;
        break;
    case PAD_RIGHT:
        dx = s;
        break;
    case PAD_UP | PAD_LEFT:
        dx = -d;
        dy = -d;
        break;
    case PAD_UP | PAD_RIGHT:
        dx = d;
        dy = -d;
        break;
    case PAD_DOWN | PAD_LEFT:
        dx = -d;
        dy = d;
        break;
    case PAD_DOWN | PAD_RIGHT:
        dx = d;
        dy = d;
        break;
    default:
        return false;
    }
    x = Clamp1(x + dx);
    y = Clamp1(y + dy);
    return true;
}

bool HomeButton::CalcAnalogCursorPos(float stickX, float stickY, float& x, float& y)
{
    if (stickX == 0.0f && stickY == 0.0f)
        return false;
    // A stick value of 1 moves as far as a pad press. Its y is subtracted because the stick's y
    // grows upwards and the cursor's downwards.
    x = Clamp1(x + stickX / STICK_MOVE_COE);
    y = Clamp1(y - stickY / STICK_MOVE_COE);
    return true;
}

void HomeButton::Update(float)
{
    if (!isShown)
        return;
    WiiInput& input = WiiInput::Instance();
    for (int i = 0; i < CONTROLLERS; ++i)
    {
        HBMKPadData& pad = conData->pads[i];
        const int32_t probe = input.GetProbeResultRaw(i);
        // A busy or failed transfer says nothing about whether the controller is there, so the
        // last sample stays in use; any other error drops the controller.
        if (probe == WPAD_ERR_NONE)
            pad.status = input.GetKPADStatusRaw(i, 0);
        else if (probe != WPAD_ERR_BUSY && probe != WPAD_ERR_TRANSFER)
            pad.status = nullptr;
        if (!pad.status)
            continue;
        const KPADStatus& sample = *pad.status;
        bool moved = false;
        if (sample.devType == WPAD_DEV_CLASSIC)
        {
            moved = CalcDigitalCursorPos(sample.classic.hold, pad.posX, pad.posY);
            // The stick call stands before the || so that it runs even when the pad has already
            // moved the cursor; the two movements add up.
            moved = CalcAnalogCursorPos(sample.classic.leftStick.x, sample.classic.leftStick.y, pad.posX,
                                        pad.posY) ||
                    moved;
        }
        // The pointer sets the position outright, so it is used only when pad and stick are at
        // rest, or it would undo their movement. Without a valid pointer the cursor stays where it
        // was.
        if (!moved && sample.dpdValid > 0)
        {
            pad.posX = sample.pos.x;
            pad.posY = sample.pos.y;
        }
    }

    HBMUpdateSound();
    const HBMSelectBtnNum selected = HBMCalc(conData.get());
    // A negative result means that nothing has been chosen yet.
    if (selected < 0)
        return;
    switch (selected)
    {
    case HBM_SELECT_HOMEBTN:
        Close();
        break;
    case HBM_SELECT_BTN1:
        // The choice is only recorded: the menu stays shown, and the caller finds the code through
        // GetExitCode.
        exitCode = 1;
        break;
    case HBM_SELECT_BTN2:
        exitCode = 2;
        break;
    default:
        break;
    }
}

// Undoes Show from the values saved there, so it must only run after a Show. isShown is cleared
// last, when the settings are back.
void HomeButton::Close()
{
    GameQueries& game = GameQueries::Get();
    game.RestoreGamma();
    StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, false);
    game.EnableRumble(forceFeedback);
    WiiInput& input = WiiInput::Instance();
    input.SetMaxActiveControllers(controllerCount);
    for (int i = 0; i < CONTROLLERS; ++i)
        input.EnableDPD(i, controllerDpd[i]);
    HBMDeleteSound();
    CommonSettings::Instance().maxFps = static_cast<int>(maxFps);
    isShown = false;
}

void HomeButton::Render()
{
    if (!isShown)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    // These are copies, because the matrices are replaced below and must be put back for whatever
    // is drawn next.
    const Matrix4 projection = graphics.GetMatrix(MATRIXSTACK_PROJECTION);
    const Matrix4 view = graphics.GetMatrix(MATRIXSTACK_VIEW);
    const Matrix4 world = graphics.GetMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_VIEW);

    // The menu's own orthographic projection: its layout is 608 x 456 (4:3)
    // or 832 x 456 (16:9) units, scaled to the video picture.
    const VIRenderMode mode = VIGetConfiguredMode();
    const bool pal = VIGetTvFormat() == VI_TV_PAL;
    const float width = static_cast<float>(mode.viWidth);
    const float height = static_cast<float>(mode.viHeight);
    // The scale widens the projection as the video picture grows beyond the reference width. A 4:3
    // picture 720 wide, not PAL, gives 720 / 670 = 1.075, so about 653 units span the screen and
    // the 608-unit layout leaves a margin.
    float sx;
    if (drawModeFlag)
        sx = width / (pal ? 682.0f : 686.0f);
    else
        sx = width / (pal ? 666.0f : 670.0f);
    const float sy = height / (pal ? 542.0f : 456.0f);
    Matrix4 ortho;
    ortho.BuildOrthogonal(2.0f * (drawModeFlag ? 416.0f : 304.0f) * sx, 2.0f * 228.0f * sy, 0.0f, 500.0f);
    graphics.SetMatrix(ortho, MATRIXSTACK_PROJECTION);

    HBMDraw();
    graphics.Sync();

    graphics.SetMatrix(world, MATRIXSTACK_WORLD);
    graphics.SetMatrix(view, MATRIXSTACK_VIEW);
    graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
}

// The library goes first, as it was created on hbmBuffer and the loaded files. The pointers and
// the list are then cleared, so a second Exit frees nothing twice.
void HomeButton::Exit()
{
    if (hbmBuffer)
        HBMDelete();
    for (void* buffer : tidyUp)
        MemoryFree(buffer);
    tidyUp.clear();
    if (hbmBuffer)
        MemoryFree(hbmBuffer);
    hbmBuffer = nullptr;
    isShown = false;
    exitCode = 0;
    backFlag = 0;
    sound_buf = nullptr;
    sound_data = nullptr;
    *hbmInfo = HBMDataInfo{};
}
