/*
 * Installs itself as the process-wide report sink for its lifetime and keeps each report with its
 * level, so a test can search, count or join them. A mutex guards the list, since reports may come
 * from other threads.
 */
#pragma once
// Collects the engine's reports (Error, Warning, Message) for one test.

#include "Library/Debug/Debug.h"

#include <mutex>
#include <string>
#include <vector>

class CapturedReports
{
public:
    CapturedReports() { SetReportSink(&CapturedReports::Sink, this); }
    // Clears the sink instead of restoring an earlier one, so two of these must not overlap.
    ~CapturedReports() { SetReportSink(nullptr, nullptr); }
    // The sink holds this object's address; a copy would clear it on destruction.
    CapturedReports(const CapturedReports&) = delete;
    CapturedReports& operator=(const CapturedReports&) = delete;

    bool Contains(ReportLevel level, const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& r : reports)
            if (r.first == level && r.second.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return reports.size();
    }
    std::string All() const
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string s;
        for (const auto& r : reports)
            s += r.second;
        return s;
    }

private:
    static void Sink(ReportLevel level, const char* text, void* user)
    {
        auto* self = static_cast<CapturedReports*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->reports.emplace_back(level, text);
    }
    // Mutable because the const queries lock it too.
    mutable std::mutex lock;
    std::vector<std::pair<ReportLevel, std::string>> reports;
};
