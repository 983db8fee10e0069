#pragma once
// The build's identity, shown in FatalError's version line.

struct Version
{
    static const char* const buildVersion;
    static const char* const buildDateTime;
    static const char* const buildConfiguration; // "MASTER EU"
};
