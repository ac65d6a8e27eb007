// The quiz and the learning menu.
#pragma once

#include <cstdint>

#include "vokabel.h"

int16_t HandleLearn(DUMMY* entry);
void LearnDialog();
void SetRichtung();
void LearnLastFalse();
void LearnNotYet();
void LearnSchwierig();
void LearnFalse();
void LearnImmer();
void LearnLektion();
