#pragma once
// The controllers as the game reads them in the mini-game tests: a Wii Remote
// with a Nunchuk on the first channel of the controller stand-in, read by
// the game's own input mapper, which answers before the test's table. A test
// sets the frame's buttons, stick and accelerations on the stand-in, then
// Read() takes them in as the main loop does.

#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"
#include "Game/Input/wii/InputMapperGameVE2.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/WiiInput.h"

#include <cmath>

namespace MinigameInput
{

class WiiControllers
{
public:
    WiiControllers()
    {
        WPADHostReset();
        WiiInput::Instance().Exit();
        WiiInput::Instance().Init();
        WPADHostConnect(0);
        WPADHostAttachNunchuk(0, true);
        InputController& input = InputController::Instance();
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
    }
    ~WiiControllers()
    {
        InputController::Instance().UnregisterInputMapper(&mapper);
        WiiInput::Instance().Exit();
        WPADHostReset();
    }
    WiiControllers(const WiiControllers&) = delete;
    WiiControllers& operator=(const WiiControllers&) = delete;

    // A pressed in the next read and released after it; a read in between
    // lets go of a press in the read before, as a thumb does.
    void TapA()
    {
        Read(0.0f);
        WPADHostTap(0, WPAD_BUTTON_A);
    }
    // The stick deflected so that the game reads these values past its dead zone.
    static void Stick(float x, float y) { WPADHostSetStick(0, Deflection(x), Deflection(y)); }
    static void Remote(float x, float y, float z) { WPADHostSetAccel(0, x, y, z); }
    static void Nunchuk(float x, float y, float z) { WPADHostSetNunchukAccel(0, x, y, z); }
    // The controllers' state of this frame taken in.
    void Read(float dt)
    {
        WiiInput::Instance().Update(dt);
        mapper.Update(dt);
    }

    InputMapperGameVE2 mapper;

private:
    static float Deflection(float read)
    {
        constexpr float deadZone = InputMapperGameVE2::STICK_DEAD_ZONE;
        return read == 0.0f ? 0.0f : std::copysign(deadZone + (1.0f - deadZone) * std::fabs(read), read);
    }
};

} // namespace MinigameInput
