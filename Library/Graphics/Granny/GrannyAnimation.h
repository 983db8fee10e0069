#pragma once
// An animation loaded from an animation file (the data come with the
// animation subsystem).

#include "Library/Util/String.h"

class GrannyAnimation
{
public:
    explicit GrannyAnimation(const String& fileName_) : fileName(fileName_) {}

    const String& GetFileName() const { return fileName; }

private:
    String fileName;
};
