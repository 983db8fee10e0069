#pragma once
// Told when a game element is deleted, so that references to it can be
// dropped. A listener listens only while it holds element pointers
// (StartListening/StopListening): the element container keeps the listening
// ones in an intrusive list, which costs nothing to join or leave.

class GameElement;
class GameElementContainer;

class GameElementDeletionListener
{
public:
    GameElementDeletionListener() = default;
    // A copy does not listen until it says so.
    GameElementDeletionListener(const GameElementDeletionListener&) {}
    GameElementDeletionListener& operator=(const GameElementDeletionListener&) { return *this; }
    virtual ~GameElementDeletionListener();

    // The element is being deleted; drop every reference to it.
    virtual void OnGameElementDeleted(GameElement* element);

    bool IsListening() const { return listening; }

protected:
    void StartListening();
    void StopListening();

private:
    friend class GameElementContainer;

    GameElementDeletionListener* previousListener = nullptr;
    GameElementDeletionListener* nextListener = nullptr;
    bool listening = false;
};
