#include "Library/GameElements/GameElementDeletionListener.h"

#include "Library/Main/GameElementContainer.h"

GameElementDeletionListener::~GameElementDeletionListener()
{
    StopListening();
}

void GameElementDeletionListener::OnGameElementDeleted(GameElement*) {}

void GameElementDeletionListener::StartListening()
{
    if (!listening)
        GameElementContainer::Instance().AddDeletionListener(this);
}

void GameElementDeletionListener::StopListening()
{
    // A listener that outlives the container was let go by it (listening is
    // then false), so the container is never touched after its end.
    if (listening)
        GameElementContainer::Instance().RemoveDeletionListener(this);
}
