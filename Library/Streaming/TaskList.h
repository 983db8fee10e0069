#pragma once
// One list of pending loader tasks, in order. Every operation disables
// interrupts for its few instructions, so main and loader thread may use the
// lists at once. Items come from one pool shared by all lists. Tasks are
// deleted only after interrupts are enabled again (a destructor may wait).

#include <atomic>
#include <vector>

class MemoryPool;
class SchedulerTask;

class TaskList
{
public:
    struct TaskItem
    {
        SchedulerTask* task;
        TaskItem* next;
        TaskItem* prev;
    };

    TaskList();
    ~TaskList(); // deletes the tasks still queued

    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // Disable and restore interrupts around several operations of a caller.
    void Lock();
    void Unlock();

    void PushBack(SchedulerTask* task);
    void PushFront(SchedulerTask* task);
    SchedulerTask* PopFront(); // null when empty
    bool IsEmpty() const { return isEmpty.load(std::memory_order_acquire); }
    void RemoveItem(TaskItem* item);
    // Deletes the tasks of the group; returns how many.
    int DestroyTasks(unsigned groupId);
    void DestroyAndClear();
    // Host addition: unlinks the tasks of the group without deleting them.
    void TakeTasks(unsigned groupId, std::vector<SchedulerTask*>& out);
    // Host addition: the number of queued tasks.
    int GetCount() const;

    // Deletes the item pool (no list may be left).
    static void Exit();
    // Returns the pool's memory when no item is in use.
    static void ClearMemPool();

private:
    TaskItem* NewItem(SchedulerTask* task);
    void FreeItem(TaskItem* item);
    void Unlink(TaskItem* item);
    void TakeAll(std::vector<SchedulerTask*>& out);

    bool wasEnabled = false;
    TaskItem* head = nullptr;
    TaskItem* tail = nullptr;
    std::atomic<bool> isEmpty{true};

    static MemoryPool* itemPool;
    static int liveItems;
};
