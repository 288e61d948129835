#pragma once

// The logical portrait screen every layout is made for, in pixels; windows of
// other sizes show it scaled and letterboxed.
namespace zorvat::screen {

inline constexpr int kWidth = 540;
inline constexpr int kHeight = 960;

}  // namespace zorvat::screen
