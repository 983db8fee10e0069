/*
 * Queues task pointers in a doubly linked list, which works as a queue through PushBack and
 * PopFront and as a stack through PushFront. NewItem and FreeItem take and return the list cells
 * and keep liveItems in step, and that count decides whether the shared pool may be deleted or
 * cleared. The private helpers do not disable interrupts themselves; the public methods do so
 * before calling them. Destroying tasks takes two steps: unlink them into a local vector, then
 * delete them from there.
 */
#include "Library/Streaming/TaskList.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/MemoryPool.h"
#include "Library/Streaming/InterruptLock.h"
#include "Library/Streaming/SchedulerTask.h"

#include <new>

MemoryPool* TaskList::itemPool = nullptr;
int TaskList::liveItems = 0;

TaskList::TaskList()
{
    ScopedInterruptLock guard;
    if (!itemPool)
        itemPool = new MemoryPool(sizeof(TaskItem), static_cast<Heap*>(nullptr));
}

TaskList::~TaskList()
{
    DestroyAndClear();
}

// The list has room for one saved state, so Lock must not be nested on it: a second Lock would
// store false, and both Unlock calls would then leave interrupts disabled.
void TaskList::Lock()
{
    const bool previous = InterruptLock::Disable();
    wasEnabled = previous;
}

void TaskList::Unlock()
{
    InterruptLock::Restore(wasEnabled);
}

TaskList::TaskItem* TaskList::NewItem(SchedulerTask* task)
{
    // Exit may have deleted the pool after this list was constructed, so it is created again on
    // demand.
    if (!itemPool)
        itemPool = new MemoryPool(sizeof(TaskItem), static_cast<Heap*>(nullptr));
    void* cell = itemPool->Alloc();
    if (!cell)
    {
        FatalError("TaskList: out of task items\n");
        return nullptr;
    }
    ++liveItems;
    return new (cell) TaskItem{task, nullptr, nullptr};
}

void TaskList::FreeItem(TaskItem* item)
{
    item->~TaskItem();
    itemPool->Free(item);
    --liveItems;
}

// Closes the gap around the item but does not free its cell. An item without a neighbour on one
// side was the head or the tail, so that end moves instead.
void TaskList::Unlink(TaskItem* item)
{
    if (item->prev)
        item->prev->next = item->next;
    else
        head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        tail = item->prev;
    isEmpty.store(head == nullptr, std::memory_order_release);
}

void TaskList::PushBack(SchedulerTask* task)
{
    ScopedInterruptLock guard;
    TaskItem* item = NewItem(task);
    if (!item)
        return;
    item->prev = tail;
    if (tail)
        tail->next = item;
    else
        head = item;
    tail = item;
    isEmpty.store(false, std::memory_order_release);
}

void TaskList::PushFront(SchedulerTask* task)
{
    ScopedInterruptLock guard;
    TaskItem* item = NewItem(task);
    if (!item)
        return;
    item->next = head;
    if (head)
        head->prev = item;
    else
        tail = item;
    head = item;
    isEmpty.store(false, std::memory_order_release);
}

SchedulerTask* TaskList::PopFront()
{
    ScopedInterruptLock guard;
    TaskItem* item = head;
    if (!item)
        return nullptr;
    SchedulerTask* task = item->task;
    Unlink(item);
    // The task pointer was copied out beforehand, because the cell goes back to the pool here.
    FreeItem(item);
    return task;
}

void TaskList::RemoveItem(TaskItem* item)
{
    ScopedInterruptLock guard;
    Unlink(item);
    FreeItem(item);
}

void TaskList::TakeTasks(unsigned groupId, std::vector<SchedulerTask*>& out)
{
    ScopedInterruptLock guard;
    for (TaskItem* item = head; item;)
    {
        // Read before the item may be freed, since its links are gone afterwards.
        TaskItem* next = item->next;
        if (item->task->groupId == groupId)
        {
            out.push_back(item->task);
            Unlink(item);
            FreeItem(item);
        }
        item = next;
    }
}

void TaskList::TakeAll(std::vector<SchedulerTask*>& out)
{
    ScopedInterruptLock guard;
    while (TaskItem* item = head)
    {
        out.push_back(item->task);
        Unlink(item);
        FreeItem(item);
    }
}

int TaskList::DestroyTasks(unsigned groupId)
{
    std::vector<SchedulerTask*> tasks;
    TakeTasks(groupId, tasks);
    for (SchedulerTask* task : tasks)
        delete task;
    return static_cast<int>(tasks.size());
}

void TaskList::DestroyAndClear()
{
    std::vector<SchedulerTask*> tasks;
    TakeAll(tasks);
    for (SchedulerTask* task : tasks)
        delete task;
}

int TaskList::GetCount() const
{
    ScopedInterruptLock guard;
    int count = 0;
    for (TaskItem* item = head; item; item = item->next)
        ++count;
    return count;
}

void TaskList::Exit()
{
    int inUse = 0;
    {
        // The inner scope ends before the error is reported, so interrupts are restored by then.
        ScopedInterruptLock guard;
        inUse = liveItems;
        if (inUse == 0)
        {
            delete itemPool;
            itemPool = nullptr;
        }
    }
    if (inUse != 0)
        Error("TaskList: %d task items are still in use\n", inUse);
}

void TaskList::ClearMemPool()
{
    ScopedInterruptLock guard;
    // Other lists (another scheduler) may still hold items.
    if (itemPool && liveItems == 0)
        itemPool->Clear();
}
