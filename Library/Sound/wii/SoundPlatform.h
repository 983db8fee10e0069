#pragma once
// The console calls the sound engine makes outside the sound kit: the disc
// drive, the audio library's compressor and short sleeps.

namespace SoundPlatform
{
int DriveStatus();           // the disc drive's state
void CancelDiscReads();      // every queued disc request
void SetCompressor(bool on); // the audio library's output compressor
void SleepMicroseconds(unsigned microseconds);
} // namespace SoundPlatform
