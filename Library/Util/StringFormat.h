#pragma once
// The one formatter behind String and TempString: formats into a 512-byte
// buffer, cuts longer texts to 511 characters and warns about the cut.

#include <cstdarg>

constexpr int STRING_FORMAT_SIZE = 512;

void FormatBounded(char (&buffer)[STRING_FORMAT_SIZE], const char* format, va_list args);
