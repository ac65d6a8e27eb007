// Files for tests: scratch folders, whole files in and out, the bundled examples.
#pragma once

#include <set>
#include <string>

// A fresh folder of this process's own (mkdtemp, so parallel runs never meet), named
// vokabel-NAME-XXXXXX under $TMPDIR or /tmp, mode 0755. Every scratch folder is removed
// with all it holds (read-only parts too) when the process that made it ends; set
// VOKABEL_KEEP_SCRATCH=1 to keep them for a look after a failure.
std::string make_scratch_dir(const std::string& name);

// The same as a value that names files inside: ScratchDir d("save"); d / "a.vok".
struct ScratchDir {
    std::string path;
    explicit ScratchDir(const std::string& name) : path(make_scratch_dir(name)) {}
    std::string operator/(const std::string& file) const { return path + "/" + file; }
};

// Whole file as bytes ("" when missing).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The names in a folder, hidden ones included ("." and ".." not); empty when it cannot be read.
std::set<std::string> names_in(const std::string& dir);

// What a report file holds, as the program knows an earlier one (by its first line): the
// heading of the "all wrong" report of alt.vok, then filler bytes "x".
std::string earlier_report(std::size_t filler = 0);
// A bundled example file: examples/NAME in the source tree.
std::string example_file(const std::string& name);
// A scratch folder holding copies of the bundled examples (deutsch-englisch.vok and
// tasten.fkt), for tests that run the program on them.
std::string example_dir(const std::string& name);
