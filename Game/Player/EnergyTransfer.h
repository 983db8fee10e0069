#pragma once
// A wobbling band of energy between two points, drawn in the sensing view.
// Least form until the player is built.

#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"

class EnergyTransfer : public Object
{
public:
    const char* GetClassName() const override { return "EnergyTransfer"; }
    void Render() { CallTrace::Record("EnergyTransfer::Render"); }
};
