/*
 * Lets gtest show failing Vector3 and Quaternion values as coordinates, and gives tests two vector
 * checks, one within a tolerance and one without, whose failure text carries both vectors. A
 * scoped object takes over the report sink, so that a test can look at the error texts sent while
 * it runs.
 */
#pragma once
// Printing and near-comparison of math values, and a report catcher, for
// the math tests.

#include "Library/Debug/Debug.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const Vector3& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const Quaternion& q, std::ostream* os)
{
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

inline ::testing::AssertionResult VectorNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    if (actual.Equals(expected, tolerance))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
           << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Compares with == and no tolerance, so -0 matches 0 and a NaN matches nothing, itself included.
inline ::testing::AssertionResult BitIdentical(const Vector3& actual, const Vector3& expected)
{
    if (actual.x == expected.x && actual.y == expected.y && actual.z == expected.z)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") differs from (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// Collects the reports made while it lives.
class CapturedReports
{
public:
    CapturedReports() { SetReportSink(&CapturedReports::Sink, this); }
    ~CapturedReports() { SetReportSink(nullptr, nullptr); }
    // Copying is barred because the sink holds this object's address. The destructor sets a null
    // sink rather than the previous one, so two captures must not overlap in time.
    CapturedReports(const CapturedReports&) = delete;
    CapturedReports& operator=(const CapturedReports&) = delete;

    std::vector<std::string> errors;

private:
    static void Sink(ReportLevel level, const char* text, void* user)
    {
        if (level == ReportLevel::Error)
        {
            static_cast<CapturedReports*>(user)->errors.emplace_back(text);
        }
    }
};
