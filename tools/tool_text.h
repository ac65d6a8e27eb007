// The tool's texts in the user's language, through GNU gettext (domain "vokabel-tool"). The
// sources hold the English texts, po/<language>.po their translations. Only the tool speaks
// through the catalog; the program's screens stay German and never look it up.
#pragma once

#include <libintl.h>

#include <cstddef>
#include <string>

#define _(text) gettext(text)
// A text in a table, looked up where it is used.
#define N_(text) text

// Chooses the language by the locale's messages category (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) and finds the catalog: the build tree's for the tool in its build tree, else the
// one installed beside the tool. Every other category stays "C", so numbers and the code
// page 437 text handling do not change with the locale. Texts come out as UTF-8 in any
// locale, as the data does.
void tool_text_init();

// The folder the tool reads its catalogs from.
std::string tool_catalog_dir();

// printf into a string.
std::string tool_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Columns a UTF-8 text takes on a terminal: one per character.
std::size_t utf8_columns(const std::string& text);

// text padded with blanks to width columns, on the left (right aligned) or on the right.
std::string pad_left(const std::string& text, std::size_t width);
std::string pad_right(const std::string& text, std::size_t width);
