#include "vokabel.h"

int main(int argc, char** argv) { return vokabel_main(argc, argv); }
