#pragma once
// Host side of the controller stand-in: what a player would do (connect a
// controller, attach a Nunchuk, press buttons, move the stick, point and
// shake) and what a test wants to see (motors, disconnects). The input script
// (Console/WPAD/InputScript.h) and tests drive the controllers through these.
// Out-of-range channels are ignored; values are clamped to their ranges.

#include "Console/WPAD/KPAD.h"

#include <cstdint>

// Back to power-on: no controllers, library not initialised, no callbacks,
// pointer sensing on, speaker volume 127 and enabled.
void WPADHostReset();

void WPADHostConnect(int32_t chan);
void WPADHostDisconnect(int32_t chan); // as if the player switched it off
bool WPADHostIsConnected(int32_t chan);
void WPADHostAttachNunchuk(int32_t chan, bool attached);

// Buttons (WPAD_BUTTON_* bits). C and Z count only with a Nunchuk attached.
void WPADHostPress(int32_t chan, uint32_t buttons);
void WPADHostRelease(int32_t chan, uint32_t buttons);
// Pressed now and released once a read has delivered the press.
void WPADHostTap(int32_t chan, uint32_t buttons);
uint32_t WPADHostGetHeld(int32_t chan);

void WPADHostSetStick(int32_t chan, float x, float y);             // -1..1
void WPADHostSetPointer(int32_t chan, float x, float y);           // -1..1, on screen
void WPADHostSetPointerOff(int32_t chan);                          // off screen
void WPADHostSetAccel(int32_t chan, float x, float y, float z);    // Wii Remote, g
void WPADHostSetNunchukAccel(int32_t chan, float x, float y, float z);

// Samples per read while no queued samples wait (1..KPAD_MAX_SAMPLES; 1 by default).
void WPADHostSetSamplesPerRead(uint32_t count);
// Queues one sample with its own accelerations (Wii Remote, Nunchuk) and the
// current buttons, stick and pointer. A read delivers queued samples, oldest
// last, up to its limit; the rest wait for the next read. Accelerations set
// directly take over again once the queue is empty.
void WPADHostQueueSample(int32_t chan, KPADVec3 remoteAcc, KPADVec3 nunchukAcc);

// Makes probes of a connected channel answer `result` (WPAD_ERR_BUSY or
// WPAD_ERR_TRANSFER) for the next `probes` probes (< 0: until cleared with
// probes 0; any other result also clears it). Reads deliver nothing meanwhile.
void WPADHostForceProbeResult(int32_t chan, int32_t result, int32_t probes);

void WPADHostSetSpeakerVolume(uint8_t volume); // clamped to 0-127
void WPADHostSetSpeakerEnabled(int32_t chan, bool enabled);

// What the program did.
bool WPADHostIsInitialized();
bool WPADHostIsMotorOn(int32_t chan);
uint32_t WPADHostGetMotorStartCount(int32_t chan); // times the motor went from off to on
uint32_t WPADHostGetDisconnectCount(int32_t chan); // WPADDisconnect calls by the program
bool WPADHostHasAllocator();
