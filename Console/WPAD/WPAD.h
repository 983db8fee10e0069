#pragma once
// Stand-in for the console's controller library, low level: probing,
// connection, data format, pointer sensing, motors and the speaker setting.
// Up to four controllers (channels 0-3), each a Wii Remote with an optional
// Nunchuk. The host side (tests, the input script) drives it through
// Console/WPAD/WPADHost.h. Every call is thread-safe: the rumble alarm and the
// icon alarm reach it from their own threads.

#include <cstdint>

constexpr int WPAD_MAX_CONTROLLERS = 4;

// Probe and sample results.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
constexpr int32_t WPAD_ERR_BUSY = -2;
constexpr int32_t WPAD_ERR_TRANSFER = -3;
constexpr int32_t WPAD_ERR_INVALID = -4; // bad channel or argument

// Device types a probe reports.
constexpr uint32_t WPAD_DEV_CORE = 0;      // Wii Remote alone
constexpr uint32_t WPAD_DEV_NUNCHUK = 1;   // Wii Remote with Nunchuk
constexpr uint32_t WPAD_DEV_CLASSIC = 2;   // never reported by this stand-in
constexpr uint32_t WPAD_DEV_NOT_FOUND = 255;

// Data formats: what a sample carries. The Nunchuk formats are 3-5.
constexpr uint32_t WPAD_FMT_CORE = 0;
constexpr uint32_t WPAD_FMT_CORE_ACC = 1;
constexpr uint32_t WPAD_FMT_CORE_ACC_DPD = 2;
constexpr uint32_t WPAD_FMT_NUNCHUK = 3;
constexpr uint32_t WPAD_FMT_NUNCHUK_ACC = 4;
constexpr uint32_t WPAD_FMT_NUNCHUK_ACC_DPD = 5;

// Button bits of a sample (Wii Remote, and C/Z of the Nunchuk).
constexpr uint32_t WPAD_BUTTON_LEFT = 0x0001;
constexpr uint32_t WPAD_BUTTON_RIGHT = 0x0002;
constexpr uint32_t WPAD_BUTTON_DOWN = 0x0004;
constexpr uint32_t WPAD_BUTTON_UP = 0x0008;
constexpr uint32_t WPAD_BUTTON_PLUS = 0x0010;
constexpr uint32_t WPAD_BUTTON_2 = 0x0100;
constexpr uint32_t WPAD_BUTTON_1 = 0x0200;
constexpr uint32_t WPAD_BUTTON_B = 0x0400;
constexpr uint32_t WPAD_BUTTON_A = 0x0800;
constexpr uint32_t WPAD_BUTTON_MINUS = 0x1000;
constexpr uint32_t WPAD_BUTTON_Z = 0x2000;
constexpr uint32_t WPAD_BUTTON_C = 0x4000;
constexpr uint32_t WPAD_BUTTON_HOME = 0x8000;
// Every Wii Remote button but HOME.
constexpr uint32_t WPAD_REMOTE_BUTTONS_NO_HOME = 0x1F1F;
constexpr uint32_t WPAD_NUNCHUK_BUTTONS = WPAD_BUTTON_C | WPAD_BUTTON_Z;

// Classic Controller pad bits, as the home-button menu's cursor code masks
// them (0xC003). This stand-in has no Classic Controller; the bits only let
// that code be written and tested against a hand-made sample.
constexpr uint32_t WPAD_CL_BUTTON_UP = 0x0001;
constexpr uint32_t WPAD_CL_BUTTON_LEFT = 0x0002;
constexpr uint32_t WPAD_CL_BUTTON_DOWN = 0x4000;
constexpr uint32_t WPAD_CL_BUTTON_RIGHT = 0x8000;

// Motor commands.
constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// Connection callback reasons.
constexpr int32_t WPAD_CONNECTED = 0;
constexpr int32_t WPAD_DISCONNECTED = -1;

// Speaker volume setting range.
constexpr uint8_t WPAD_SPEAKER_VOLUME_MAX = 127;

// Memory of the library: registered before KPADInit. The stand-in keeps its
// state statically and does not allocate through them; they are recorded so
// the engine's registration can be checked.
using WPADAllocFunc = void* (*)(uint32_t size);
using WPADFreeFunc = int32_t (*)(void* block);
void WPADRegisterAllocator(WPADAllocFunc alloc, WPADFreeFunc free);

// Called on the connecting thread when a controller connects or goes away.
using WPADConnectCallback = void (*)(int32_t chan, int32_t reason);
// Returns the previous callback of that channel (null for a bad channel).
WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback);

// Result of the channel (WPAD_ERR_*); `type` (may be null) gets the device
// type, WPAD_DEV_NOT_FOUND when there is no controller.
int32_t WPADProbe(int32_t chan, uint32_t* type);

// Drops the controller; it stays away until the host connects it again.
void WPADDisconnect(int32_t chan);

// The data format the program asks for. A sample reports the Nunchuk variant
// of it while a Nunchuk is attached and the plain one otherwise. Returns
// WPAD_ERR_INVALID for a bad channel or format. Acceleration and pointer are
// filled in every format here.
int32_t WPADSetDataFormat(int32_t chan, uint32_t format);
uint32_t WPADGetDataFormat(int32_t chan);

// Pointer sensing (the sensor-bar camera).
bool WPADIsDpdEnabled(int32_t chan);

// Switches the rumble motor (WPAD_MOTOR_RUMBLE or WPAD_MOTOR_STOP).
void WPADControlMotor(int32_t chan, uint32_t command);

// The console's speaker settings: volume 0-127 and the per-controller switch.
uint8_t WPADGetSpeakerVolume();
bool WPADIsSpeakerEnabled(int32_t chan);
