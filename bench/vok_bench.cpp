// Timings of the store and its file on real data (see README.md).
//
//   vok_bench prepare RAW OUT   merges RAW into an empty list with AddDatensatz, saves OUT
//   vok_bench load FILE         loads FILE with FirstAdd, reports peak memory on stderr
//   vok_bench merge FILE        loads FILE, then merges FILE into it with AddDatensatz
//   vok_bench [benchmark flags] the Google Benchmark cases below
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "vok_db.h"
#include "vok_file.h"
#include "vokabel.h"

namespace {

ConsoleScript sink;  // the screen output of the reader, collected and thrown away

const char* const kSizes[] = {"1000", "10000", "all"};

std::string data_file(long size_index) {
    return std::string(VOK_BENCH_DATA_DIR) + "/de-en-" + kSizes[size_index] + ".vok";
}

void empty_list() {
    while (Root.Next) DeleteDatensatz(Root.Next);
}

long entry_count() {
    long n = 0;
    for (const DUMMY* e = Root.Next; e; e = e->Next) ++n;
    return n;
}

long load(const std::string& file, int16_t (*step)()) {
    sink.output.clear();
    return ReadVokFile(file.c_str(), step);
}

bool prepare(benchmark::State& state, const std::string& file) {
    empty_list();
    if (load(file, FirstAdd) < 0) {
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
        records = load(file, FirstAdd);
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

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The benchmark cases collect the screen output; the modes write it to standard output,
    // as the program does (send it to /dev/null), so that peak memory is the program's own.
    if (mode != "load" && mode != "merge") console_use_script(&sink);
    if (mode == "prepare" && argc == 4) {
        const long n = ReadVokFile(argv[2], AddDatensatz);
        std::string why;
        if (n < 0 || WriteFile(argv[3], &why) != 1) {
            std::fprintf(stderr, "prepare failed: %s\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s: %ld records read, %ld entries written\n", argv[3], n, entry_count());
        return 0;
    }
    if ((mode == "load" || mode == "merge") && argc == 3) {
        long n = ReadVokFile(argv[2], FirstAdd);
        if (n >= 0 && mode == "merge") n = ReadVokFile(argv[2], AddDatensatz);
        std::fprintf(stderr, "%s: %ld records, %ld entries, peak %ld KiB\n", mode.c_str(), n,
                     entry_count(), peak_kib());
        return n < 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
