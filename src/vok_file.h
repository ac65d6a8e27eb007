// The vocabulary file: reading it into the store and saving the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes of one line that the reader keeps; the rest of a longer line is skipped, so a binary
// file without line ends cannot take the memory. The writer never writes more than 186.
constexpr std::size_t VOK_LINE_CAP = 64 * 1024;

// Reads File_Name, handing each record to eingabe (FirstAdd or AddDatensatz).
// Result: the number of record lines, or -1 when the file cannot be opened or a step fails.
long ReadVokFile(const char* File_Name, int16_t (*eingabe)());
// Saves the whole list under File_Name with the backup rule (vok_save.cpp; see vok_save.h for
// the whole save as the program does it). 1 on success, -1 on failure; why (when given) then
// receives a short German reason.
int16_t WriteFile(const char* File_Name, std::string* why = nullptr);
// The backup name of file_name: its own name (after the last "/") with the fifth character
// replaced by "_"; empty when that name is shorter than five characters or already has "_"
// there, which means no backup is made.
std::string vok_backup_name(const std::string& file_name);

// Writes the header and every entry of the list to fd, as the file holds them. 0 on success,
// else the errno of the failure; ECANCELED when stop (if given) said so between two records.
int vok_file_write_list(int fd, bool (*stop)() = nullptr);
// The German reason for a failed write, from its errno.
const char* vok_file_reason(int err);

// Test seam: after n lines have been written, every further write fails as on a full disk;
// -1 turns it off.
void vok_file_fail_write_after(long n);
// Test seam: the final rename of the new content over the file fails.
void vok_file_fail_rename(bool fail);
