#pragma once
// Receives integer messages. The meaning of the result belongs to the
// receiver (menu logics: 1 handled, -1 stop, 0 pass on).

class MessageListener
{
public:
    virtual ~MessageListener() = default;
    virtual int OnMessage(int id, void* data) = 0;

    int listenerId = 0;
};
