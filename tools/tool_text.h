// The tool's texts in the user's language, through GNU gettext (domain "vokabel-tool"). The
// sources hold the English texts, po/<language>.po their translations. Only the tool speaks
// through the catalog; the program's screens stay German and never look it up.
#pragma once

#include <libintl.h>

#include <cstddef>
#include <string>
#include <vector>

#define _(text) gettext(text)
// A text in a table, looked up where it is used.
#ifndef N_
#define N_(text) text
#endif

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

// The columns a line of the help texts takes at most.
constexpr std::size_t TOOL_LINE = 79;
// fmt (translated) with its one "%s" filled in by the items, joined by ", " and broken
// before an item that would pass column TOOL_LINE; a continued line begins with the blanks
// that begin the line of the "%s". fmt is printf's otherwise ("%%" is "%").
std::string tool_fill_list(const char* fmt, const std::vector<std::string>& items);
