#pragma once
// Routes Bullet's allocations into the engine heaps. Installed once, before
// the first Bullet allocation of the game, and never removed: every block
// records which allocator served it, so a block is always freed by its own.

void InstallBulletAllocator();

// Blocks Bullet has asked for since the allocator was installed (benchmarks
// check that steady queries ask for none).
unsigned long GetBulletAllocationCount();
