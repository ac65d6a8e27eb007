// Timings of the store and its file on real data (see README.md).
//
//   vok_bench prepare RAW OUT   merges RAW into an empty list with AddDatensatz, saves OUT
//   vok_bench load FILE         loads FILE with FirstAdd, reports peak memory on stderr
//   vok_bench merge FILE        loads FILE, then merges FILE into it as "J" does
//   vok_bench floor FILE        only what any loader of the record must do: read the lines
//                               and allocate a record and its two words for each
//   vok_bench search FILE       loads FILE, then the best of 15 searches for "*qqxq*"
//   vok_bench report FILE [OUT] loads FILE, then the best of 7 reports of every entry
//                               (lesson "*") into OUT (default /dev/null: the formatting)
//   vok_bench lines FILE        loads FILE, then the best of 7 writes of its record lines
//                               to /dev/null (the save's formatting, against the report's)
//   vok_bench floors FILE       loads FILE, then the best of 15 walks that only follow the
//                               list, touch each word, take each word's strlen: what any
//                               search over the list costs at least
//   vok_bench [benchmark flags] the Google Benchmark cases below
// (bench/run_bench.sh makes the data; the timings against references are bench/ratios.py.)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>

#include "console.h"
#include "report.h"
#include "test_seams.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"
#include "vok_save.h"

namespace {

ConsoleScript sink;  // the screen output of the reader, collected and thrown away

const char* const kSizes[] = {"1k", "10k", "170k"};

std::string data_file(long size_index) {
    return std::string(VOK_BENCH_DATA_DIR) + "/" + kSizes[size_index] + "-sorted.vok";
}

void empty_list() {
    while (Root.Next) DeleteDatensatz(Root.Next);
}

long entry_count() {
    long n = 0;
    for (const DUMMY* e = Root.Next; e; e = e->Next) ++n;
    return n;
}

long load(const std::string& file, int16_t (*step)() = nullptr) {  // null: into the list
    sink.output.clear();
    return ReadVokFile(file.c_str(), step ? VokReadInto::step : VokReadInto::new_list, step);
}

bool prepare(benchmark::State& state, const std::string& file) {
    empty_list();
    if (load(file) < 0) {
        state.SkipWithError(("cannot read " + file + ": run bench/run_bench.sh first").c_str());
        return false;
    }
    return true;
}

void BM_LoadFirstAdd(benchmark::State& state) {
    const std::string file = data_file(state.range(0));
    long records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty_list();
        state.ResumeTiming();
        records = load(file);
        if (records < 0) {
            state.SkipWithError(("cannot read " + file).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["records"] = double(records);
}

void BM_Save(benchmark::State& state) {
    const std::string file = data_file(state.range(0));
    if (!prepare(state, file)) return;
    const std::string out = std::string(VOK_BENCH_DATA_DIR) + "/saved.vok";
    std::remove(out.c_str());
    for (auto _ : state) {
        std::string why;
        if (WriteFile(out.c_str(), &why) != 1) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * entry_count());
}

// "Daten dazuladen" of the same file: every record meets its own word.
void BM_MergeAddDatensatz(benchmark::State& state) {
    const std::string file = data_file(state.range(0));
    long records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepare(state, file)) return;
        state.ResumeTiming();
        records = load(file, AddDatensatz);
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// A search by example that visits the whole list.
void BM_SearchByExample(benchmark::State& state) {
    const std::string file = data_file(state.range(0));
    if (!prepare(state, file)) return;
    long found = 0;
    for (auto _ : state) {
        std::strcpy(s1, "*ung");
        std::strcpy(s2, "*ing*");
        a1[0] = a2[0] = thema[0] = art[0] = 0;
        found = 0;
        for (DUMMY* e = FindDatensatz(&Root); e; e = FindDatensatz(e)) ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * entry_count());
    state.counters["found"] = double(found);
}

BENCHMARK(BM_LoadFirstAdd)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAddDatensatz)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByExample)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

long peak_kib() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The lower bound for loading: the three heap blocks of every entry, linked, no parsing.
long floor_load(const char* file) {
    const int fd = ::open(file, O_RDONLY);
    if (fd < 0) return -1;
    static char buf[1 << 16];
    std::string line;
    DUMMY* last = &Root;
    long n = 0;
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0) {
        const char* p = buf;
        const char* end = buf + got;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            line.append(p, lf ? std::size_t(lf - p) : std::size_t(end - p));
            p = lf ? lf + 1 : end;
            if (!lf) break;
            const std::size_t bar = line.find('|');
            const std::size_t l1 = bar == std::string::npos ? line.size() : bar;
            const std::size_t l2 = line.size() > l1 + 24 ? line.size() - l1 - 24 : 1;
            DUMMY* e = new DUMMY{};
            e->Sprache1 = new char[l1 + 1];
            std::memcpy(e->Sprache1, line.data(), l1);
            e->Sprache1[l1] = 0;
            e->Sprache2 = new char[l2 + 1];
            std::memcpy(e->Sprache2, line.data() + l1, l2);
            e->Sprache2[l2] = 0;
            e->Last = last;
            last->Next = e;
            last = e;
            ++n;
            line.clear();
        }
    }
    ::close(fd);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The benchmark cases collect the screen output; the modes write it to standard output,
    // as the program does (send it to /dev/null), so that peak memory is the program's own.
    if (mode != "load" && mode != "merge" && mode != "floor") console_use_script(&sink);
    if (mode == "prepare" && argc == 4) {
        const long n = ReadVokFile(argv[2], VokReadInto::step, AddDatensatz);
        std::string why;
        if (n < 0 || WriteFile(argv[3], &why) != 1) {
            std::fprintf(stderr, "prepare failed: %s\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s: %ld records read, %ld entries written\n", argv[3], n, entry_count());
        return 0;
    }
    if (mode == "floor" && argc == 3) {
        const long n = floor_load(argv[2]);
        std::fprintf(stderr, "floor: %ld lines, peak %ld KiB\n", n, peak_kib());
        return n < 0;
    }
    if ((mode == "load" || mode == "merge") && argc == 3) {
        long n = ReadVokFile(argv[2], VokReadInto::new_list);
        if (n >= 0 && mode == "merge") {
            n = ReadVokFile(argv[2], VokReadInto::merge);
            vok_db_merge_end();
        }
        std::fprintf(stderr, "%s: %ld records, %ld entries, peak %ld KiB\n", mode.c_str(), n,
                     entry_count(), peak_kib());
        return n < 0;
    }
    if (mode == "merge" && argc == 4) {
        // "J" of FILE into the list LIST, the merge alone timed.
        if (ReadVokFile(argv[2], VokReadInto::new_list) < 0) return 1;
        const auto t0 = std::chrono::steady_clock::now();
        const long n = ReadVokFile(argv[3], VokReadInto::merge);
        vok_db_merge_end();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "merge: %ld records into %s, %ld entries, %.1f ms, peak %ld KiB\n", n, argv[2],
                     entry_count(), ms, peak_kib());
        return n < 0;
    }
    if (mode == "search" && argc == 3) {
        // The search part alone: the best of 15 walks over the whole list for "*qqxq*".
        if (ReadVokFile(argv[2], VokReadInto::new_list) < 0) return 1;
        double best = 1e9;
        for (int i = 0; i < 15; ++i) {
            std::strcpy(s1, "*qqxq*");
            s2[0] = a1[0] = a2[0] = thema[0] = art[0] = 0;
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(FindDatensatz(&Root));
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::fprintf(stderr, "search: %ld entries, best %.1f ms\n", entry_count(), best);
        return 0;
    }
    if (mode == "changes" && argc == 4) {
        // Changes as the search dialog makes them (C, U): each entry of a random choice gets
        // its word with an "e" behind it, through ChangeDatensatz, which places it anew.
        if (ReadVokFile(argv[2], VokReadInto::new_list) < 0) return 1;
        std::vector<DUMMY*> entries;
        for (DUMMY* e = Root.Next; e; e = e->Next) entries.push_back(e);
        const long n = std::atol(argv[3]);
        unsigned seed = 1;
        const auto t0 = std::chrono::steady_clock::now();
        for (long k = 0; k < n && !entries.empty(); ++k) {
            seed = seed * 1103515245u + 12345u;
            DUMMY*& e = entries[(seed >> 4) % entries.size()];
            std::snprintf(s1, sizeof s1, "%.50se", e->Sprache1);
            std::snprintf(s2, sizeof s2, "%s", e->Sprache2);
            std::snprintf(a1, sizeof a1, "%s", e->Artikel1);
            std::snprintf(a2, sizeof a2, "%s", e->Artikel2);
            std::snprintf(thema, sizeof thema, "%s", e->Thema);
            std::snprintf(art, sizeof art, "%s", e->Art);
            if (ChangeDatensatz(e) != 1) return 1;
            e = vok_db_last_merge().entry;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "changes: %ld entries, %ld changes in %.1f ms (%.3f ms each)\n", entry_count(), n, ms,
                     ms / double(n));
        return 0;
    }
    if (mode == "report" && (argc == 3 || argc == 4)) {
        if (ReadVokFile(argv[2], VokReadInto::new_list) < 0) return 1;
        const char* out = argc == 4 ? argv[3] : "/dev/null";
        double best = 1e9;
        for (int i = 0; i < 7; ++i) {
            std::strcpy(Lektion, "*");
            const auto t0 = std::chrono::steady_clock::now();
            const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return 1;
            Report_Datei = new VokWriter(fd);
            ReportModus(*lernmodus("lesson"));
            const int err = vok_writer_close(*Report_Datei);
            delete Report_Datei;
            Report_Datei = nullptr;
            if (err) return 1;
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::fprintf(stderr, "report: %ld entries into %s, best %.1f ms\n", entry_count(), out, best);
        return 0;
    }
    if (mode == "lines" && argc == 3) {
        if (ReadVokFile(argv[2], VokReadInto::new_list) < 0) return 1;
        double best = 1e9;
        for (int i = 0; i < 7; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (fd < 0 || vok_file_write_list(fd, nullptr) != 0) return 1;
            ::close(fd);
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::fprintf(stderr, "lines: %ld entries into /dev/null, best %.1f ms\n", entry_count(), best);
        return 0;
    }
    if (mode == "floors" && argc == 3) {
        if (ReadVokFile(argv[2], VokReadInto::new_list) < 0) return 1;
        auto best_of = [](auto f) {
            double best = 1e9;
            for (int i = 0; i < 15; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(f());
                best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            return best;
        };
        double w = best_of([] { long n = 0; for (DUMMY* e = Root.Next; e; e = e->Next) ++n; return n; });
        double t = best_of([] { long n = 0; for (DUMMY* e = Root.Next; e; e = e->Next) n += e->Sprache1[0]; return n; });
        double l = best_of([] { long n = 0; for (DUMMY* e = Root.Next; e; e = e->Next) n += std::strlen(e->Sprache1); return n; });
        // How often the next entry, or its word, does not lie right behind the last one.
        long record_jumps = 0, word_jumps = 0;
        for (DUMMY* e = Root.Next; e && e->Next; e = e->Next) {
            record_jumps += reinterpret_cast<char*>(e->Next) - reinterpret_cast<char*>(e) != sizeof(DUMMY);
            word_jumps += e->Next->Sprache1 != e->Sprache1 + std::strlen(e->Sprache1) + 1;
        }
        std::fprintf(stderr, "walk %.1f ms, touch %.1f ms, strlen %.1f ms; jumps: %ld records, %ld words\n", w, t, l,
                     record_jumps, word_jumps);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
