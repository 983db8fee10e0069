#pragma once
// Test helpers that catch what the engine reports.
//
// ScopedReportCapture installs a report sink for its lifetime and collects
// every Error/Warning/Message/OnScreenMessage (the innermost capture gets
// them; the sink it replaced comes back when it ends); ScopedFatalCapture installs a
// fatal hook that records OSFatal calls and returns, so that a test can check
// a fatal stop (the code after a fatal call then runs on).

#include "Library/Debug/Debug.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct CapturedReport
{
    ReportLevel level;
    std::string text;
};

class ScopedReportCapture
{
public:
    ScopedReportCapture();
    ~ScopedReportCapture();
    ScopedReportCapture(const ScopedReportCapture&) = delete;
    ScopedReportCapture& operator=(const ScopedReportCapture&) = delete;

    std::vector<CapturedReport> Reports() const;
    // Reports of one level.
    std::vector<std::string> Texts(ReportLevel level) const;
    int Count(ReportLevel level) const;
    int Count() const;
    // Whether any report (of the level) contains the text.
    bool Contains(const std::string& text) const;
    bool Contains(ReportLevel level, const std::string& text) const;
    void Clear();

private:
    static void Sink(ReportLevel level, const char* text, void* user);

    mutable std::mutex lock;
    std::vector<CapturedReport> reports;
    ReportSink previousSink = nullptr;
    void* previousUser = nullptr;
};

struct CapturedFatal
{
    uint8_t fg[4];
    uint8_t bg[4];
    std::string message;
};

class ScopedFatalCapture
{
public:
    ScopedFatalCapture();
    ~ScopedFatalCapture();
    ScopedFatalCapture(const ScopedFatalCapture&) = delete;
    ScopedFatalCapture& operator=(const ScopedFatalCapture&) = delete;

    std::vector<CapturedFatal> Fatals() const;
    int Count() const;
    // The last message, or "" when none came.
    std::string LastMessage() const;
    bool Contains(const std::string& text) const;
    void Clear();
};
