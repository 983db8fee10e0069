#pragma once
// The text form of a motion classifier (".lmc", tools/Builders/MotionClassifierWriter.h),
// from which the demo data build the gesture classifiers
// (`datatool classifier IN.txt OUT.lmc`). One statement a line; '#' starts a
// comment that runs to the end of the line:
//
//   reject D                 the reject distance (0, the default: every best
//                            match is accepted); before the first gesture
//   gesture ID NAME          a gesture with its label ID (0 to 65535, each
//                            given once); the samples that follow are its own
//   sample X Y Z             one controller sample of the gesture, in g
//
// Every gesture has at least one sample and at most 65535.
//
//   gesture 0 push
//   sample 0 0 -1
//   sample 0 0 -2.5

#include "tools/Builders/MotionClassifierWriter.h"

#include <string>
#include <string_view>
#include <vector>

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line (or "<fileName>: <what>" for the whole) in
// `errors`, when any is bad.
bool ParseMotionClassifierText(std::string_view text, const std::string& fileName, MotionClassifierDesc& out,
                               std::vector<std::string>& errors);
