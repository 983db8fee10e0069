#pragma once
// The game's action mapper: turns the action numbers the game and its scripts
// read into Wii Remote and Nunchuk readings. Controller 0 answers the main
// layout; controllers 1-3 answer the second-controller layout first and the
// main layout for everything else. Accelerations always come from controller 0.

#include "Library/Input/InputMapper.h"

#include <cstdint>

class InputMapperGameVE2 : public InputMapper
{
public:
    static constexpr float STICK_DEAD_ZONE = 0.1f;
    // Answer of the roll action while the remote lies too flat to tell.
    static constexpr float ROLL_UNDEFINED = -999.0f;
    // Every Wii Remote button but HOME.
    static constexpr uint32_t ANY_REMOTE_BUTTON_MASK = 0x1F1F;

    bool StartInput(const char* name) override;
    bool StopInput(const char* name) override;
    float ReadInput(int action, int controller) override;
    // Runs the menu key-repeat timer down.
    void Update(float dt) override;

    static bool IsAnyButtonPressed(uint32_t buttons, uint32_t mask);
    // 0 inside the dead zone, else the rest of the range scaled to 0..1 with
    // the value's sign.
    static float ScaleAxis(float value, float deadZone);
    // Pointer position (-1..1) to 2D reference-screen pixels.
    static float AimToScreenX(float x);
    static float AimToScreenY(float y);

    float menuKeyRepeatTimer = 0.0f;

private:
    struct Reading;
    enum class Direction
    {
        Up,
        Down,
        Left,
        Right,
    };

    float ReadDebugPanelAction(int action, const Reading& r, bool& answered) const;
    float ReadSecondControllerAction(int action, const Reading& r, bool& answered) const;
    float ReadMainAction(int action, const Reading& r);
    // Menu direction with key repeat: 1 on the press, then again after the
    // initial delay and every interval while held.
    float ReadMenuDirection(Direction direction, const Reading& r);
};
