#pragma once
// The finale of the play-through: on the climbed block's top the player walks
// into "FinaleArea", whose script blends to "FinaleView", brings the cinematic
// bars in, plays the video "finale" with its subtitles while the game stands
// still and silent, then takes the bars out and blends back to the chase
// camera. The checks read the run's account and its pictures.

#include "tests/Demo/DemoRun.h"

namespace Demo
{

// The boot script's pictures of the finale: two while the video's first
// subtitle shows, half a second apart, and one once the finale is over.
struct FinalePictures
{
    const char* during = "cutscene";
    const char* still = "cutscene-still";
    const char* after = "after-cutscene";
};

// The whole finale: the script's course in the account, the game paused and
// the master volume down during the video, the square of the video and the
// subtitle's letters in the pictures, and everything as before afterwards.
void CheckFinale(const DemoRun& run, const FinalePictures& pictures = {});

} // namespace Demo
