// learn: a quiz in line mode on a vocabulary file, with the program's judging and statistics.
// Texts are code page 437 inside, as everywhere; only the terminal sees UTF-8.
#pragma once

#include <string>
#include <vector>

int tool_learn(const std::vector<std::string>& args);
