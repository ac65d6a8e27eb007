#include "dialog.h"

int16_t Aufruf = 0;
DUMMY Input;

int16_t SelectDb() { return -1; }
int16_t load_into() { return -1; }
int16_t Maske() { return -1; }
int16_t DatenEingabe() { return -1; }
int16_t SuchDb() { return -1; }
int16_t UpdateDb(DUMMY*) { return -1; }
int16_t ResetDb() { return -1; }
void PrintDatensatz(const DUMMY*) {}
int16_t MemoryInfo() { return 1; }
