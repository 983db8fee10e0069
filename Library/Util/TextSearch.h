#pragma once
// Searches and case mappings shared by String and TempString. Every function
// takes the text and its length; a null text is passed as "" with length 0.

#include <climits>
#include <cstring>

namespace TextSearch
{

// Characters 32 to 127 go through the C locale's tables; other bytes stay.
char ToLower(char c);
char ToUpper(char c);

// First occurrence of needle at or after start; -1 when start is outside the
// text or nothing is found.
int Find(const char* text, int length, const char* needle, int start);
// First index >= start holding c (start compared unsigned); -1 if none.
int FindChar(const char* text, int length, char c, int start);
// Case-blind Find; -1 also for an empty needle.
int FindNoCase(const char* text, int length, const char* needle, int start);
// Highest index at which needle matches, searching from the end.
int FindReverse(const char* text, int length, const char* needle);
// Highest index from start down to 0 holding c; -1 for start <= 0.
int FindReverseChar(const char* text, int length, char c, int start);
// Highest index whose character is one of chars.
int FindLastOf(const char* text, int length, const char* chars);

} // namespace TextSearch
