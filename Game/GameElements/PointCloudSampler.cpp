/*
 * Registers the box-only trigger shape with the element factory under its class name.
 */
#include "Game/GameElements/PointCloudSampler.h"

#include "Library/Main/FactoryRegister.h"

static FactoryRegister<GameElement, PointCloudSampler> registerPointCloudSampler("PointCloudSampler");
