#pragma once
// Stand-in for the console's controller library, sample level: the status
// record of one controller sample and the read of the samples gathered since
// the last read. See Console/WPAD/WPAD.h for probing, motors and constants.

#include <cstdint>

struct KPADVec2
{
    float x, y;
};

struct KPADVec3
{
    float x, y, z;
};

// Nunchuk part of a sample (filled only in the Nunchuk data formats 3-5).
struct KPADNunchukStatus
{
    KPADVec2 stick; // -1..1 each axis, up and right positive
    KPADVec3 acc;   // in g
};

// Classic Controller part of a sample. Never filled by this stand-in.
struct KPADClassicStatus
{
    uint32_t hold, trigger, release;
    KPADVec2 leftStick, rightStick;
};

// One controller sample.
struct KPADStatus
{
    uint32_t hold;      // buttons held (WPAD_BUTTON_*)
    uint32_t trigger;   // buttons that went down since the previous read
    uint32_t release;   // buttons that went up since the previous read
    KPADVec3 acc;       // Wii Remote acceleration in g
    KPADVec2 pos;       // pointer position, -1..1 (x right, y down)
    int8_t dpdValid;    // > 0: the pointer sees the sensor bar and `pos` is current
    uint8_t devType;    // WPAD_DEV_*
    int8_t error;       // WPAD_ERR_* for this sample
    uint8_t dataFormat; // WPAD_FMT_*
    KPADNunchukStatus nunchuk;
    KPADClassicStatus classic;
};

constexpr uint32_t KPAD_MAX_SAMPLES = 16;

// Starts and stops the library. Reads before KPADInit deliver nothing.
void KPADInit();
void KPADShutdown();

// Fills up to `maxSamples` (at most KPAD_MAX_SAMPLES) samples of the channel,
// newest first, and returns how many. 0 when no controller is connected, the
// channel is busy or transferring, or the arguments are bad. All samples of
// one read share the buttons; their edges are taken against the buttons of
// the previous read that delivered samples.
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t maxSamples);

// Pointer processing.
void KPADEnableAimingMode(int32_t chan);
void KPADDisableAimingMode(int32_t chan);
bool KPADIsEnableAimingMode(int32_t chan);
void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity);
void KPADGetPosParam(int32_t chan, float* playRadius, float* sensitivity);

// Pointer sensing on and off (WPADIsDpdEnabled reads it).
void KPADEnableDPD(int32_t chan);
void KPADDisableDPD(int32_t chan);
