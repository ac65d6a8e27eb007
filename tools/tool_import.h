// The import without its command line: for import itself and the fuzz target.
#pragma once

#include <cstddef>
#include <string>

// Csv: separated by ",", or by ";" when the first row holds ";" and no ",". (The first four
// keep their numbers: the fuzz target chooses by them.)
enum class ImportFormat { Tsv, Csv, Ding, DingSwap, Freedict, CommaCsv, SemicolonCsv };

struct ImportResult {
    int status = 0;  // TOOL_OK; TOOL_FOUND when text was lost (rows only); TOOL_ERROR
    long made = 0, merged = 0, cut = 0, left_out = 0;
    long losses = 0;  // reports that stop the import without --lossy
};

// Adds the entries of text (UTF-8 rows, dictionary lines, or with Freedict the .index of
// the dictionary name, whose .dict.dz is read beside it) to the store as import does,
// with the working fields and AddDatensatz; name is the input's name in the reports, which go
// to standard error unless quiet (a dictionary ends with its line of counts). A UTF-8 byte
// order mark at the start of rows is skipped. The header and the writing of the file are the
// caller's.
ImportResult import_text(const std::string& name, const std::string& text, ImportFormat format, bool quiet);
// For tests: rows are added n at a time (0: as many as the import chooses).
void import_rows_per_batch(std::size_t n);
