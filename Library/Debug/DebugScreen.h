#pragma once
// The debug screen's lines (OnScreenMessage): the console build had no
// debug screen and printed nothing, and in a run's output they are noise, so
// stderr gets them ("screen: ...") only when asked for. An installed report
// sink gets them either way.

void ShowOnScreenMessages(bool show);
bool AreOnScreenMessagesShown();
