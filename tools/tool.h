// vokabel-tool: the vocabulary file outside the dialogs. Export to spreadsheets and Anki,
// import of word lists, a check of damaged files, statistics per lesson. Everything goes
// through the program's own reader, store, writer and selections.
//
// The command line (vokabel_tool.cpp) and the subcommands it calls, each defined in the file
// of its name; what they share is in tool_common.h and tool_text.h. learn is in tool_learn.h.
#pragma once

#include <string>
#include <vector>

int tool_main(int argc, char** argv);

// The subcommands; args are the words after the subcommand's name.
int tool_export(const std::vector<std::string>& args);
int tool_import(const std::vector<std::string>& args);
int tool_check(const std::vector<std::string>& args);
int tool_stats(const std::vector<std::string>& args);
int tool_lookup(const std::vector<std::string>& args);
int tool_say(const std::vector<std::string>& args);
int tool_fit(const std::vector<std::string>& args);
