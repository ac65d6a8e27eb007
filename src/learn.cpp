#include "learn.h"

int16_t HandleLearn(DUMMY*) { return 1; }
void LearnDialog() {}
void SetRichtung() {}
void LearnLastFalse() {}
void LearnNotYet() {}
void LearnSchwierig() {}
void LearnFalse() {}
void LearnImmer() {}
void LearnLektion() {}
