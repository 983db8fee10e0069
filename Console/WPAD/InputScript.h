#pragma once
// Input script: timed controller events that stand in for a player, so that
// headless runs and tests are repeatable (the game's `--input FILE`).
//
// Format: UTF-8 or ASCII text, one event per line:
//
//     <time> <command> [<argument>...]
//
//   <time>  seconds since the game started, on the OS clock (decimal, >= 0).
//   '#' starts a comment that runs to the end of the line; blank lines are
//   ignored; words are separated by spaces or tabs.
//
// Commands (<chan> is a controller, 0-3):
//   connect <chan>                    the controller connects
//   disconnect <chan>                 the controller goes away
//   nunchuk <chan> on|off             attaches or detaches the Nunchuk
//   press <chan> <button>...          buttons go down and stay held
//   release <chan> <button>...        buttons go up
//   tap <chan> <button>...            down now, up after the next read of the
//                                     controller (one frame)
//   stick <chan> <x> <y>              Nunchuk stick, each -1..1 (up and right positive)
//   pointer <chan> <x> <y>            pointer on screen, each -1..1
//   pointer <chan> off                pointer off screen
//   accel <chan> <x> <y> <z>          Wii Remote acceleration in g, each -16..16
//   nunchuk-accel <chan> <x> <y> <z>  Nunchuk acceleration in g, each -16..16
//   home-choice 0|1|2                 the home-button menu's next choice:
//                                     0 back to the game, 1 console menu, 2 reset
//   shot <name>                       the next frame shown is written as
//                                     <name>.png into the --shots folder
//                                     (name: 1-63 of A-Z a-z 0-9 _ - .,
//                                     not starting with '.')
//
// Host commands, for the program rather than the controllers (short cuts past
// the menus and the level's own scripts, for tests and the flight); they go
// to the hook the program registers with SetInputHostHook and are dropped
// when there is none (shot lines go to the hook too when there is one, so
// that the program can hold them):
//   start <level>                     start a new game at that level (0-999)
//   title                             back to the title screen
//   camera <name>                     make the level's camera element <name> the
//                                     active camera (at most 63 characters)
//   listener 0|1                      the 3D sound listener on the active
//                                     camera (0) or on the player (1)
//
// Buttons (any case): A B 1 2 PLUS MINUS HOME UP DOWN LEFT RIGHT C Z.
// Events need not be in time order: they apply in time order, and events of
// equal time in file order. A script with any bad line is refused whole; each
// error reads "<file>:<line>: <what is wrong>". A script is at most
// kMaxScriptBytes (16 MiB); a larger one is refused with its name. The script
// is host configuration: its events live in host memory, never in the game's
// heaps, however long it is.
//
// Example:
//     0.0  connect 0
//     0.0  nunchuk 0 on      # before the game checks for it
//     2.5  tap 0 A
//     3.0  stick 0 0 1       # walk forward
//     4.0  stick 0 0 0

#include "Console/OS/HostAllocator.h"
#include "Console/OS/OS.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

enum class InputCommand
{
    Connect,
    Disconnect,
    Nunchuk,
    Press,
    Release,
    Tap,
    Stick,
    Pointer,
    PointerOff,
    Accel,
    NunchukAccel,
    HomeChoice,
    Start, // host command
    Title, // host command
    Camera, // host command
    Listener, // host command
    Shot,  // a picture of the next frame shown
    Subtitles, // host command
};

struct InputEvent
{
    double time = 0.0;
    int line = 0;
    InputCommand command = InputCommand::Connect;
    int32_t chan = 0;
    uint32_t buttons = 0; // Press, Release, Tap
    float x = 0.0f, y = 0.0f, z = 0.0f; // Stick, Pointer, Accel, NunchukAccel
    bool on = false;      // Nunchuk, Subtitles
    int32_t choice = 0;   // HomeChoice; Listener: the listener type
    int32_t level = 0;    // Start
    char name[64] = {};   // Camera, Shot; kept in the event, since events live in host memory
};

constexpr size_t kMaxScriptBytes = size_t{16} << 20;

class InputScript
{
public:
    // Replaces the script with `text`; `fileName` names it in messages.
    // False, with Errors() filled and no events kept, if any line is bad.
    bool Parse(std::string_view text, const std::string& fileName);
    // Reads and parses a file.
    bool Load(const std::string& path);

    const std::vector<std::string>& Errors() const { return errors; }
    // All errors, one per line.
    std::string ErrorText() const;

    // Applies, in order, every event not yet applied whose time is at or
    // before `seconds`, to the controller and home-menu stand-ins, stopping
    // while the program holds the script. Returns how many it applied.
    size_t ApplyDue(double seconds);
    // The same with the OS ticks since the game started.
    size_t ApplyDueTicks(OSTime sinceStart) { return ApplyDue(OSTicksToSeconds(sinceStart)); }

    // Starts over from the first event.
    void Rewind() { next = 0; }
    bool IsFinished() const { return next >= events.size(); }
    // Time of the next event to apply; a negative value when finished.
    double NextEventTime() const;
    using EventList = std::vector<InputEvent, HostAllocator<InputEvent>>;
    const EventList& Events() const { return events; }

private:
    void ReportTooLarge(const std::string& fileName, size_t size);

    EventList events;
    std::vector<std::string> errors;
    size_t next = 0;
};

// Applies one event to the stand-ins; a host command goes to the host hook.
void ApplyInputEvent(const InputEvent& event);

// The program's handler of host commands, and of shot lines (which without a
// hook go straight to the video stand-in); null removes it.
using InputHostHook = void (*)(const InputEvent& event);
void SetInputHostHook(InputHostHook hook);

// While the program holds the script (a line it was given waits for the
// program), ApplyDue applies nothing more: the lines after a waiting line
// wait too. Null: never held.
using InputHoldCheck = bool (*)();
void SetInputHoldCheck(InputHoldCheck check);

// The button bit of a name as the script writes it (any case); 0 if unknown.
uint32_t InputButtonFromName(std::string_view name);
