/*
 * Forwards each call to the console's DVD, AX or OS library, which keeps those headers out of the
 * callers; sleeps are converted to OS ticks first.
 */
#include "Library/Sound/wii/SoundPlatform.h"

#include "Console/AX/AX.h"
#include "Console/DVD/DVD.h"
#include "Console/OS/OS.h"

namespace SoundPlatform
{
int DriveStatus()
{
    return DVDGetDriveStatus();
}
void CancelDiscReads()
{
    DVDCancelAll();
}
void SetCompressor(bool on)
{
    AXSetCompressor(on ? AX_COMPRESSOR_ON : AX_COMPRESSOR_OFF);
}
void SleepMicroseconds(unsigned microseconds)
{
    OSSleepTicks(OSMicrosecondsToTicks(microseconds));
}
} // namespace SoundPlatform
