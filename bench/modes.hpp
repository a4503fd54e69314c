// compare's modes, one function each, in the files named beside them; the
// driver, compare.cpp, says what each prints.
#pragma once

namespace compare {

void smallMode(int rounds); // class_modes.cpp
void previousMode(int rounds); // class_modes.cpp
void craftedMode(int rounds); // class_modes.cpp
void sweepMode(int rounds); // class_modes.cpp
void frameMode(int rounds); // frame_mode.cpp
void layoutsMode(int rounds); // layouts_mode.cpp
void churnMode(int rounds); // churn_mode.cpp
void gameMode(int frames); // game_mode.cpp
void wideMode(int rounds, int frames); // wide_mode.cpp
void readsMode(int rounds); // reads_mode.cpp
void kindsMode(int rounds, int frames); // kinds_mode.cpp

// One line on the earlier releases left out, if any is (release_jobs.hpp).
void printReleasesLeftOut();

} // namespace compare
