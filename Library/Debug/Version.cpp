/*
 * Holds the build's identity strings; the date and time are those at which this file was compiled.
 */
#include "Library/Debug/Version.h"

const char* const Version::buildVersion = "1.0";
const char* const Version::buildDateTime = __DATE__ " " __TIME__;
const char* const Version::buildConfiguration = "MASTER EU";
