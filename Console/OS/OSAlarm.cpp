// Alarms: one timer thread serves every alarm on the host clock; on the virtual
// clock the thread that advances the clock runs the handlers that fall due.
// Handlers run with the interrupt lock held, as the console ran them from its
// timer interrupt: code that disables interrupts is never interrupted by one.
#include "Console/OS/OSInternal.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

struct OSAlarmImpl
{
    OSAlarm* owner = nullptr;
    OSAlarmHandler handler = nullptr;
    OSTime fireTime = 0;
    OSTime period = 0; // 0: fires once
    bool armed = false;
    OSAlarmImpl* next = nullptr; // in the schedule, ordered by fire time
};

namespace {

class AlarmSchedule
{
public:
    static AlarmSchedule& Instance()
    {
        // Never destroyed: the timer thread may run until the process ends.
        static AlarmSchedule* schedule = OSInternal::HostNew<AlarmSchedule>();
        return *schedule;
    }

    void Arm(OSAlarmImpl* alarm, OSAlarmHandler handler, OSTime fireTime, OSTime period)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Unlink(alarm);
        alarm->handler = handler;
        alarm->fireTime = fireTime;
        alarm->period = period;
        alarm->armed = true;
        Insert(alarm);
        if (!m_timerStarted)
        {
            m_timerStarted = true;
            std::thread(&AlarmSchedule::TimerLoop, this).detach();
        }
        // The timer thread sleeps while the clock is virtual (a handler
        // setting its alarm again each frame would wake it for nothing); a
        // change of clock wakes it through Wake.
        if (!OSIsVirtualClock())
            m_changed.notify_all();
    }

    // After Cancel returns the handler is not running on another thread and
    // will not run again until the alarm is set anew.
    void Cancel(OSAlarmImpl* alarm)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        Unlink(alarm);
        alarm->armed = false;
        const std::thread::id self = std::this_thread::get_id();
        ++m_finishWaiters;
        m_finished.wait(guard, [&] { return m_running != alarm || m_runningThread == self; });
        --m_finishWaiters;
    }

    void Wake()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_changed.notify_all();
    }

    // Runs the earliest alarm due at or before `until`; false if none is due.
    // The caller holds the interrupt lock.
    bool RunOneDue(OSTime until, bool onVirtualClock)
    {
        OSAlarmHandler handler;
        OSAlarm* owner;
        OSAlarmImpl* alarm;
        // A handler may advance the virtual clock itself; the outer handler
        // stays marked as running once the inner ones are done.
        OSAlarmImpl* outerRunning;
        std::thread::id outerThread;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            alarm = m_head;
            if (!alarm || alarm->fireTime > until || OSIsVirtualClock() != onVirtualClock)
                return false;
            m_head = alarm->next;
            alarm->next = nullptr;
            const OSTime fired = alarm->fireTime;
            if (alarm->period > 0)
            {
                // The virtual clock fires every period it passes; the host
                // clock skips periods missed in a stall, as the console did.
                OSTime nextTime = fired + alarm->period;
                if (!onVirtualClock && nextTime <= until)
                    nextTime += ((until - nextTime) / alarm->period + 1) * alarm->period;
                alarm->fireTime = nextTime;
                Insert(alarm);
            }
            else
                alarm->armed = false;
            if (onVirtualClock)
                OSInternal::RaiseVirtualTime(fired);
            handler = alarm->handler;
            owner = alarm->owner;
            outerRunning = m_running;
            outerThread = m_runningThread;
            m_running = alarm;
            m_runningThread = std::this_thread::get_id();
        }
        if (handler)
            handler(owner);
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = outerRunning;
        m_runningThread = outerThread;
        if (m_finishWaiters > 0)
            m_finished.notify_all();
        return true;
    }

private:
    void Insert(OSAlarmImpl* alarm)
    {
        OSAlarmImpl** link = &m_head;
        while (*link && (*link)->fireTime <= alarm->fireTime)
            link = &(*link)->next;
        alarm->next = *link;
        *link = alarm;
    }

    void Unlink(OSAlarmImpl* alarm)
    {
        for (OSAlarmImpl** link = &m_head; *link; link = &(*link)->next)
        {
            if (*link == alarm)
            {
                *link = alarm->next;
                alarm->next = nullptr;
                return;
            }
        }
    }

    void TimerLoop()
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> guard(m_lock);
                for (;;)
                {
                    if (OSIsVirtualClock() || !m_head)
                    {
                        m_changed.wait(guard);
                        continue;
                    }
                    const OSTime now = OSGetTime();
                    if (m_head->fireTime <= now)
                        break;
                    const auto wait = std::chrono::nanoseconds(OSInternal::TicksToNanoseconds(m_head->fireTime - now));
                    m_changed.wait_for(guard, wait);
                }
            }
            const bool level = OSDisableInterrupts();
            RunOneDue(OSGetTime(), false);
            OSRestoreInterrupts(level);
        }
    }

    std::mutex m_lock;
    // The timer thread's: the schedule or the clock changed.
    std::condition_variable m_changed;
    // Cancel's: a handler finished.
    std::condition_variable m_finished;
    int m_finishWaiters = 0;
    OSAlarmImpl* m_head = nullptr;
    OSAlarmImpl* m_running = nullptr;
    std::thread::id m_runningThread;
    bool m_timerStarted = false;
};

std::mutex g_createLock;

OSAlarmImpl* ImplOf(OSAlarm* alarm)
{
    std::lock_guard<std::mutex> guard(g_createLock);
    if (!alarm->impl)
    {
        alarm->impl = OSInternal::HostNew<OSAlarmImpl>();
        alarm->impl->owner = alarm;
    }
    return alarm->impl;
}

} // namespace

namespace OSInternal {

void RunVirtualAlarms(OSTime until)
{
    while (AlarmSchedule::Instance().RunOneDue(until, true)) {}
}

void NotifyClockModeChanged() { AlarmSchedule::Instance().Wake(); }

} // namespace OSInternal

void OSCreateAlarm(OSAlarm* alarm)
{
    if (!alarm)
        return;
    if (alarm->impl)
        AlarmSchedule::Instance().Cancel(alarm->impl);
    ImplOf(alarm)->handler = nullptr;
}

void OSSetAlarm(OSAlarm* alarm, OSTime delay, OSAlarmHandler handler)
{
    if (!alarm)
        return;
    AlarmSchedule::Instance().Arm(ImplOf(alarm), handler, OSGetTime() + (delay > 0 ? delay : 0), 0);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler)
{
    if (!alarm)
        return;
    if (period <= 0)
    {
        std::fprintf(stderr, "OSSetPeriodicAlarm: period %lld is not positive\n", static_cast<long long>(period));
        return;
    }
    // A start that is not in the future means the first period boundary after now.
    const OSTime now = OSGetTime();
    OSTime first = start;
    if (first <= now)
        first += ((now - first) / period + 1) * period;
    AlarmSchedule::Instance().Arm(ImplOf(alarm), handler, first, period);
}

void OSCancelAlarm(OSAlarm* alarm)
{
    if (!alarm || !alarm->impl)
        return;
    AlarmSchedule::Instance().Cancel(alarm->impl);
}

void OSDestroyAlarm(OSAlarm* alarm)
{
    if (!alarm || !alarm->impl)
        return;
    AlarmSchedule::Instance().Cancel(alarm->impl);
    std::lock_guard<std::mutex> guard(g_createLock);
    OSInternal::HostDelete(alarm->impl);
    alarm->impl = nullptr;
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data)
{
    if (alarm)
        alarm->userData = data;
}

void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm ? alarm->userData : nullptr; }
