/*
 * Clears the player's pointer to a dying item; another item's action is left alone.
 */
#include "Game/GameElements/PlayerContextItem.h"

#include "Game/Player/Player.h"

PlayerContextItem::~PlayerContextItem()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr && player->contextControlItem == this)
        player->contextControlItem = nullptr;
}
