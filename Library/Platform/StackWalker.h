#pragma once
// Stack printing for fatal reports: this build records no stacks.

class StackWalker
{
public:
    // Appends the calling stack to the text; adds nothing here.
    static void Print(char* text, const char* prefix, int maxLength);
};
