// printf for the console: the format is the program's own text, what its %s and %c
// conversions put in is data (see console_filter.h). Internal to the console module.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>

// Calls piece for each run of output in order; data is true for the text of a %s or %c
// argument. Supports the conversions d i u o x X c s f F e E g G p % with flags, width,
// precision (also *) and the length modifiers hh h l ll z j t L.
void format_marked(const char* fmt, va_list ap, const std::function<void(const char*, std::size_t, bool data)>& piece);
