#pragma once
// What the enemies did in a run, for the run account: per enemy its state
// changes, the path nodes it reached, the hits it took, the events its
// scripts were sent, when it showed and hid, when it joined or left the
// active enemies and when the sensing view's enemy pass began and stopped
// drawing it. Off, when the account is off, every call is a test of a flag.

#include <string>

class Enemy;
class GameEvent;

namespace EnemyAccount
{
// An event the enemy hands its scripts (the per-frame ones are left out).
void EventSent(const Enemy& enemy, const GameEvent& event);
// A hit taken: its type, the damage and the life after it.
void HitTaken(const Enemy& enemy, int hitType, float damage, float lifeBefore);
// A hit dealt to the player: its type, the damage and the player's life
// before and after it.
void HitDealt(const Enemy& enemy, const char* hitType, float damage, float lifeBefore, float lifeAfter);
// An attack the player fended off before it dealt anything.
void Parried(const Enemy& enemy, const char* attack);
// The sensing view's enemy pass drew the enemy's figure this frame.
void DrawnByEnemyPass(const Enemy& enemy);
// Once a frame: the changes of every enemy since the last frame.
void Frame();
// Forgets what was seen (a new level).
void Reset();
// "at (X, Y, Z), state S, life L of M, opacity O" for a picture's line.
std::string Describe(const Enemy& enemy);
} // namespace EnemyAccount
