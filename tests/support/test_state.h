// Puts the program's global state back to its start values.
#pragma once

void reset_program_state();
