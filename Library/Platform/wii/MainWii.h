#pragma once
// The program entry's services to loops that run outside the frame loop.

// Carries out a pending reset or power-off request (restart or power off the
// console); returns at once when there is none. Least body until the program
// entry is built: there are no requests yet.
void DoResetOrShutdown();
