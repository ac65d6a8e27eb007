#include "vok_file.h"

long ReadVokFile(const char*, int16_t (*)()) { return -1; }
int16_t WriteFile(const char*, std::string*) { return -1; }
