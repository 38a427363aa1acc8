#pragma once

#include <QString>

// The most tiles a session and the most rows a peek list show, and the notice
// that tells how many were left out.
namespace CandidateDisplayLimit {

constexpr int maximum = 200;

// Empty when nothing was left out.
QString notice(int total, int shown);

} // namespace CandidateDisplayLimit
