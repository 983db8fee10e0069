#pragma once
// The active graphics device. Least form: the video-rate flag that the
// resource manager's frame budget reads; the rendering core completes it.

class RenderDevice
{
public:
    // True when the video output runs at 60 Hz, false at 50 Hz.
    bool is60HzMode = false;
};
