// The line editor and the function-key table.
#pragma once

#include <cstddef>
#include <cstdint>

int16_t CheckFktTaste(uint16_t scann);
// Reads one line into buffer (capacity cap, terminator included): 1 on Return, -1 on Escape.
int16_t Eingabe(char* buffer, std::size_t cap);
// Eingabe for a text that goes into the header line as one word (a language name, the
// key-table name): a blank, or another character that would end the word, types nothing.
int16_t EingabeWort(char* buffer, std::size_t cap);
// EingabeWort for a language name, which the header cannot leave empty: the header is read
// back at white space, so an empty name would give its place to the next word. A Return on
// an empty line does nothing; Escape still abandons.
int16_t EingabeSprachname(char* buffer, std::size_t cap);
// Reads a file name into name (capacity cap): typed as code page 437 like any line, stored as
// the file system spells it in the locale's character set. As many characters are taken as
// always fit cap once converted. 1 on Return, -1 on Escape (name is then empty).
// zum_lesen: a file to read. When nothing has the converted name but a file has the code page
// 437 bytes as typed (as versions before names were converted to the locale's set created it),
// that file's name is taken.
int16_t EingabeName(char* name, std::size_t cap, bool zum_lesen = false);
// Loads the function-key table from name, a code page 437 text as the vocabulary file's header
// holds it: the file is looked for under the name in the locale's character set, then under
// the bytes as they stand (what versions before names were converted to the locale's set
// created). Only a regular file is taken. 1 when it was read, -1 (with a message) when it
// cannot be opened; the table then stays as it was.
int16_t read_tasten(const char* name);
// The table that belongs to the vocabulary file vok_file: a relative name that is not in the
// current folder is looked for in vok_file's folder. The name itself is left as it is.
int16_t read_tasten_bei(const char* name, const char* vok_file);
