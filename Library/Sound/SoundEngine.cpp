#include "Library/Sound/SoundEngine.h"

// Nothing sounds until the engine runs; the event system comes with the
// sound subsystem.
void SoundEngine::PlayEvent(const char*, const Vector3&)
{
}

void SoundEngine::PlayEvent(int, const Vector3&)
{
}
