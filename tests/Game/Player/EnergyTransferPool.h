#pragma once
// A pool the band leads its particles from; they live 5 s and are emitted
// only by the band.

#include "Game/Player/EnergyTransfer.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Util/Color.h"

inline void GiveBandPool(EnergyTransfer& band, unsigned count = 100)
{
    FastParticleSystem* system = band.GetParticleSystem();
    system->numParticles = count;
    system->gravity = Vector3::ZERO;
    system->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(5.0f));
    Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
    system->Create(String(), colors, 0.1f, 0.1f);
}
