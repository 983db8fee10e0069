/*
 * ReadInput takes a fresh snapshot of the controller for every query and offers it to the layouts
 * in turn. The debug panel's keys come first, then a visible panel silences the rest, then
 * controllers other than 0 try their own layout, and the main layout answers last. The first two
 * layouts report through a flag whether the action was theirs, since 0 is also a valid reading.
 * The main layout looks in a button table before its switch. Reading a menu direction is not free
 * of side effects: it re-arms the one repeat timer that Update runs down.
 */
#include "Game/Input/wii/InputMapperGameVE2.h"

#include "Console/WPAD/WPAD.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Cheats.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Input/wii/WiiInput.h"

#include <cmath>
#include <iterator>

namespace
{

// Action numbers of the debug-switch panel's own keys: answered even while it shows.
constexpr int FIRST_DEBUG_PANEL_ACTION = 20;
constexpr int LAST_DEBUG_PANEL_ACTION = 26;
// A cheat number for CheckCheat, unrelated to action 94, which reads the downward shake.
constexpr int CHEAT_DEBUG_SWITCH = 94;
// Compared with the stick after ScaleAxis, so the raw deflection needed is 0.55: (0.55 - 0.1) /
// 0.9 = 0.5.
constexpr float MENU_STICK_THRESHOLD = 0.5f;
constexpr float SHAKE_DOWN_THRESHOLD = -1.8f;
// The square of 0.05, compared with a squared length so that no root is needed.
constexpr float ROLL_MIN_LENGTH_SQUARED = 0.0025f;

// Selects which of the three button words in a Reading an action tests.
enum class ButtonEdge
{
    Pressed,
    Held,
    Released,
};

// A main-layout action that reads one edge of one button group.
struct ButtonAction
{
    int action;
    ButtonEdge edge;
    // Any one of these bits is enough; a chord that needs several buttons cannot be a table row
    // and belongs in the switch of ReadMainAction.
    uint32_t mask;
};

constexpr uint32_t A = WPAD_BUTTON_A;
constexpr uint32_t B = WPAD_BUTTON_B;
constexpr uint32_t C = WPAD_BUTTON_C;
constexpr uint32_t Z = WPAD_BUTTON_Z;
constexpr uint32_t ONE = WPAD_BUTTON_1;
constexpr uint32_t TWO = WPAD_BUTTON_2;
constexpr uint32_t PLUS = WPAD_BUTTON_PLUS;
constexpr uint32_t MINUS = WPAD_BUTTON_MINUS;
constexpr uint32_t HOME = WPAD_BUTTON_HOME;
constexpr uint32_t UP = WPAD_BUTTON_UP;
constexpr uint32_t DOWN = WPAD_BUTTON_DOWN;
constexpr uint32_t LEFT = WPAD_BUTTON_LEFT;
constexpr uint32_t RIGHT = WPAD_BUTTON_RIGHT;

constexpr ButtonEdge P = ButtonEdge::Pressed;
constexpr ButtonEdge H = ButtonEdge::Held;
constexpr ButtonEdge R = ButtonEdge::Released;

// Searched from the top, and the first match wins. A number listed here also hides a case with the
// same number in the switch of ReadMainAction, so keep each action in one place only.
constexpr ButtonAction MAIN_BUTTON_ACTIONS[] = {
    {105, P, A},
    {106, P, A},
    {111, P, A},
    {116, P, A},
    {117, P, A},
    {118, P, A},
    {123, P, A},
    {139, P, A},
    {152, P, A},
    {146, H, A},
    {119, R, A},
    {91, P, B},
    {92, P, B},
    {120, P, B},
    {153, P, B},
    {93, H, B},
    {101, H, B},
    {107, H, B},
    {147, H, B},
    {108, R, B},
    {154, R, B},
    {88, P, C},
    {132, P, C},
    {176, P, C},
    {86, H, C},
    {87, H, C},
    {110, H, C},
    {175, H, C},
    {85, P, Z},
    {178, P, Z},
    {84, H, Z},
    {177, H, Z},
    {179, R, Z},
    {127, P, ONE},
    {160, P, ONE},
    {159, H, ONE},
    {162, P, TWO},
    {161, H, TWO},
    {138, P, PLUS},
    {164, P, PLUS},
    {191, P, PLUS},
    {163, H, PLUS},
    {124, P, MINUS},
    {126, P, MINUS},
    {166, P, MINUS},
    {165, H, MINUS},
    {128, P, HOME},
    {155, P, UP},
    {97, H, UP},
    {134, H, UP},
    {148, H, UP},
    {156, P, DOWN},
    {109, H, DOWN},
    {133, H, DOWN},
    {135, H, DOWN},
    {149, H, DOWN},
    {104, P, LEFT},
    {158, P, LEFT},
    {95, H, LEFT},
    {136, H, LEFT},
    {151, H, LEFT},
    {103, P, RIGHT},
    {157, P, RIGHT},
    {96, H, RIGHT},
    {137, H, RIGHT},
    {150, H, RIGHT},
    {125, P, InputMapperGameVE2::ANY_REMOTE_BUTTON_MASK},
    {192, P, PLUS | MINUS | A | B | ONE | TWO},
};

// Button actions answer 1 or 0 because they share a float result with the axes.
float Bool(bool value)
{
    return value ? 1.0f : 0.0f;
}

} // namespace

// State of the controller for a single ReadInput call; nothing in it survives to the next one. The
// stick fields, current and last, hold values with the dead zone already removed.
struct InputMapperGameVE2::Reading
{
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    float stickX = 0.0f, stickY = 0.0f;
    float lastStickX = 0.0f, lastStickY = 0.0f;
    float aimX = 0.0f, aimY = 0.0f;
    float aimDeltaX = 0.0f, aimDeltaY = 0.0f;
    float accX = 0.0f, accY = 0.0f, accZ = 0.0f;
    float nunchukAccX = 0.0f, nunchukAccY = 0.0f, nunchukAccZ = 0.0f;

    uint32_t Edge(ButtonEdge edge) const
    {
        switch (edge)
        {
        case ButtonEdge::Pressed:
            return pressed;
        case ButtonEdge::Held:
            return held;
        case ButtonEdge::Released:
            return released;
        }
        // Reached only by a value outside the enum; no button then matches.
        return 0;
    }
    bool Pressed(uint32_t mask) const { return IsAnyButtonPressed(pressed, mask); }
    bool Held(uint32_t mask) const { return IsAnyButtonPressed(held, mask); }
    // Unlike Held, which is satisfied by one button of the mask, this needs all of them: with only
    // B down, B | RIGHT passes Held but fails here.
    bool AllHeld(uint32_t mask) const { return (held & mask) == mask; }
};

bool InputMapperGameVE2::StartInput(const char*)
{
    return false;
}

bool InputMapperGameVE2::StopInput(const char*)
{
    return false;
}

void InputMapperGameVE2::Update(float dt)
{
    // Runs whether or not a direction is held and has no floor; the next press sets it afresh, so
    // a very negative value does no harm.
    menuKeyRepeatTimer -= dt;
}

bool InputMapperGameVE2::IsAnyButtonPressed(uint32_t buttons, uint32_t mask)
{
    return mask != 0 && (buttons & mask) != 0;
}

float InputMapperGameVE2::ScaleAxis(float value, float deadZone)
{
    const float magnitude = std::fabs(value);
    if (magnitude < deadZone)
        return 0.0f;
    // Subtracting the dead zone makes the output start at 0 at its edge instead of jumping to 0.1.
    // With a dead zone of 0.1, 0.55 gives 0.5 and 1 gives 1. The dead zone must stay below 1, or
    // the divisor reaches 0.
    const float scaled = (magnitude - deadZone) / (1.0f - deadZone);
    return value < 0.0f ? -scaled : scaled;
}

float InputMapperGameVE2::AimToScreenX(float x)
{
    // Maps -1 to 0, 0 to the middle and 1 to the full width; for a width of 640, 0.5 gives 480.
    // The inner cast drops any fraction of the reference size.
    return (x + 1.0f) * 0.5f * static_cast<float>(static_cast<int>(Align2d::referenceSize.x));
}

float InputMapperGameVE2::AimToScreenY(float y)
{
    // The sign is not flipped: -1 gives 0 and 1 gives the full height.
    return (y + 1.0f) * 0.5f * static_cast<float>(static_cast<int>(Align2d::referenceSize.y));
}

float InputMapperGameVE2::ReadInput(int action, int controller)
{
    // -1 is accepted as a controller number and means controller 0.
    if (controller == -1)
        controller = 0;

    const WiiInput& input = WiiInput::Instance();
    Reading r;
    r.held = input.GetButtons(controller);
    r.pressed = input.GetButtonsTriggered(controller);
    r.released = input.GetButtonsReleased(controller);
    input.GetStickPosition(controller, r.stickX, r.stickY);
    input.GetStickLastPosition(controller, r.lastStickX, r.lastStickY);
    r.stickX = ScaleAxis(r.stickX, STICK_DEAD_ZONE);
    r.stickY = ScaleAxis(r.stickY, STICK_DEAD_ZONE);
    // The previous position needs the same scaling as the current one, because ReadMenuDirection
    // compares both with the same threshold.
    r.lastStickX = ScaleAxis(r.lastStickX, STICK_DEAD_ZONE);
    r.lastStickY = ScaleAxis(r.lastStickY, STICK_DEAD_ZONE);
    input.GetAimPosition(controller, r.aimX, r.aimY);
    input.GetAimDelta(controller, r.aimDeltaX, r.aimDeltaY);
    input.GetAcceleration(0, r.accX, r.accY, r.accZ);
    input.GetNunchukAcceleration(0, r.nunchukAccX, r.nunchukAccY, r.nunchukAccZ);

    bool answered = false;
    const float debugValue = ReadDebugPanelAction(action, r, answered);
    if (answered)
        return debugValue;
    // This has to follow the panel's own keys, or they would go dead too. Returning here also
    // keeps menu reads from touching the repeat timer.
    if (Cheats::Instance().isVisible)
        return 0.0f;
    if (controller != 0)
    {
        const float value = ReadSecondControllerAction(action, r, answered);
        if (answered)
            return value;
    }
    return ReadMainAction(action, r);
}

float InputMapperGameVE2::ReadDebugPanelAction(int action, const Reading& r, bool& answered) const
{
    // Decided by range and not by value, so an unpressed panel key still ends the search with 0.
    // For other actions the caller discards the 0 of the default case.
    answered = action >= FIRST_DEBUG_PANEL_ACTION && action <= LAST_DEBUG_PANEL_ACTION;
    switch (action)
    {
    case 20:
        // Only the HOME press is an edge: B must already be down, or go down at the same moment.
        return Bool(r.Held(B) && r.Pressed(HOME));
    case 21:
        return Bool(r.Pressed(B));
    case 22:
        return Bool(r.Pressed(A));
    case 23:
        return Bool(r.Pressed(UP));
    case 24:
        return Bool(r.Pressed(DOWN));
    case 25:
        return Bool(r.Pressed(LEFT));
    case 26:
        return Bool(r.Pressed(RIGHT));
    default:
        return 0.0f;
    }
}

float InputMapperGameVE2::ReadSecondControllerAction(int action, const Reading& r, bool& answered) const
{
    // Assumed true for every case; only the default takes it back, which sends the action on to
    // the main layout.
    answered = true;
    switch (action)
    {
    case 33:
        return Bool(r.Pressed(ONE));
    case 34:
        return Bool(r.Pressed(TWO));
    case 35:
        // Left and right are ignored while B is down, since B with a direction is a chord of its
        // own in actions 39 and 40.
        return Bool(r.Pressed(LEFT) && !r.Held(B));
    case 36:
        return Bool(r.Pressed(RIGHT) && !r.Held(B));
    case 37:
        return Bool(r.Held(UP));
    case 38:
        return Bool(r.Held(DOWN));
    case 39:
        return Bool(r.AllHeld(B | RIGHT));
    case 40:
        return Bool(r.AllHeld(B | LEFT));
    case 41:
        return Bool(r.Held(B));
    case 42:
        return r.aimX;
    case 43:
        return r.aimY;
    case 44:
        return Bool(r.Pressed(A));
    case 45:
        // Actions 45 to 48 split the stick into half axes that keep their sign: a stickY of -0.4
        // gives -0.4 here and 0 for action 46.
        return r.stickY < 0.0f ? r.stickY : 0.0f;
    case 46:
        return r.stickY > 0.0f ? r.stickY : 0.0f;
    case 47:
        return r.stickX < 0.0f ? r.stickX : 0.0f;
    case 48:
        return r.stickX > 0.0f ? r.stickX : 0.0f;
    case 57:
    case 73:
        return Bool(r.Pressed(C));
    case 58:
    case 74:
        return Bool(r.Pressed(Z));
    case 59:
        return r.stickX;
    case 60:
        return r.stickY;
    case 75:
        return Bool(r.Pressed(MINUS));
    case 76:
        return Bool(r.Pressed(PLUS));
    case 78:
        return Bool(r.AllHeld(B | PLUS));
    case 79:
        return Bool(r.AllHeld(B | MINUS));
    default:
        answered = false;
        return 0.0f;
    }
}

float InputMapperGameVE2::ReadMainAction(int action, const Reading& r)
{
    for (const ButtonAction& entry : MAIN_BUTTON_ACTIONS)
    {
        if (entry.action == action)
            return Bool(IsAnyButtonPressed(r.Edge(entry.edge), entry.mask));
    }

    switch (action)
    {
    case 30:
        return Bool(r.Held(A) && r.Pressed(LEFT));
    case 31:
        return Bool(r.Held(A) && r.Pressed(RIGHT));
    case 181:
        // Both C and Z must be held, and the direction counts only on its press, so the chord
        // fires once.
        return Bool(r.AllHeld(C | Z) && r.Pressed(UP));
    case 182:
        return Bool(r.AllHeld(C | Z) && r.Pressed(DOWN));
    case 183:
        return Bool(r.AllHeld(C | Z) && r.Pressed(LEFT));
    case 188:
        return Bool(r.AllHeld(C | Z) && r.Pressed(RIGHT));
    case 112:
        return ReadMenuDirection(Direction::Up, r);
    case 113:
        return ReadMenuDirection(Direction::Down, r);
    case 114:
        return ReadMenuDirection(Direction::Left, r);
    case 115:
        return ReadMenuDirection(Direction::Right, r);
    case 82:
        return r.stickX;
    case 83:
        return r.stickY;
    case 89:
    case 121:
        return AimToScreenX(r.aimX);
    case 90:
    case 122:
        return AimToScreenY(r.aimY);
    case 140:
    case 167:
        return r.accX;
    case 141:
    case 168:
        return r.accY;
    case 142:
    case 169:
        return r.accZ;
    case 143:
    case 172:
        return r.nunchukAccX;
    case 144:
    case 173:
        return r.nunchukAccY;
    case 145:
    case 174:
        return r.nunchukAccZ;
    case 94:
        // A level and not an edge: it stays 1 on every read while the acceleration is below the
        // limit.
        return Bool(r.accY < SHAKE_DOWN_THRESHOLD);
    case 171:
        // With almost no acceleration in the X/Y plane the angle would be noise. ROLL_UNDEFINED
        // lies far outside the range of atan2, so it cannot pass for a real roll.
        if (r.accX * r.accX + r.accY * r.accY < ROLL_MIN_LENGTH_SQUARED)
            return ROLL_UNDEFINED;
        // X comes first, so the angle is 0 when the acceleration points along +Y and a quarter
        // turn when it points along +X.
        return std::atan2(r.accX, r.accY);
    case 180:
        return Bool(Cheats::Instance().CheckCheat(CHEAT_DEBUG_SWITCH));
    case 129:
    case 130:
    // Known actions with no reading behind them: they answer 0, while unknown numbers get
    // NOT_FOUND.
    case 170:
        return 0.0f;
    default:
        return NOT_FOUND;
    }
}

float InputMapperGameVE2::ReadMenuDirection(Direction direction, const Reading& r)
{
    uint32_t button = UP;
    bool stickBeyond = false;
    bool stickWasBeyond = false;
    switch (direction)
    {
    case Direction::Up:
        button = UP;
        stickBeyond = r.stickY > MENU_STICK_THRESHOLD;
        stickWasBeyond = r.lastStickY > MENU_STICK_THRESHOLD;
        break;
    case Direction::Down:
        button = DOWN;
        stickBeyond = r.stickY < -MENU_STICK_THRESHOLD;
        stickWasBeyond = r.lastStickY < -MENU_STICK_THRESHOLD;
        break;
    case Direction::Left:
        button = LEFT;
        stickBeyond = r.stickX < -MENU_STICK_THRESHOLD;
        stickWasBeyond = r.lastStickX < -MENU_STICK_THRESHOLD;
        break;
    case Direction::Right:
        button = RIGHT;
        stickBeyond = r.stickX > MENU_STICK_THRESHOLD;
        stickWasBeyond = r.lastStickX > MENU_STICK_THRESHOLD;
        break;
    }

    const CommonSettings& settings = CommonSettings::Instance();
    // A stick push counts as a press only when it crosses the threshold, so the previous position
    // must have been inside it.
    if (r.Pressed(button) || (stickBeyond && !stickWasBeyond))
    {
        // All four directions and all controllers share this timer, so a new press also restarts
        // the delay of a direction still held.
        menuKeyRepeatTimer = settings.keyRepeatInitialDelay;
        return 1.0f;
    }
    if (r.Held(button) || stickBeyond)
    {
        // With a delay of 0.5 and an interval of 0.1, a held button answers 1 at once, again after
        // just over 0.5 seconds, then about every 0.1. Re-arming here means a second read in the
        // same frame gets 0.
        if (menuKeyRepeatTimer < 0.0f)
        {
            menuKeyRepeatTimer = settings.keyRepeatInterval;
            return 1.0f;
        }
    }
    return 0.0f;
}
