// grid_load_bench.cpp - speed of the grid text file load and of grid construction from arrays.
// The 2000 x 2000 grid file (about 40 MB) is generated once into the temp directory. The load
// is compared with a bare std::from_chars loop over the same file in the same run: both report
// bytes_per_second.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "field/field_grid.h"
#include "field/grid_file.h"

namespace {

constexpr int kFileNodes = 2000;

// A smooth field with a hole every few hundred nodes, as 'n/a' or as an empty line.
void writeGridFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    auto writeCoordinates = [&](int n, double step) {
        // ten to a line; the count line must follow the last coordinate's line directly
        for (int i = 0; i < n; ++i)
            std::fprintf(f, "%g%c", i * step, i % 10 == 9 || i == n - 1 ? '\n' : ' ');
    };
    std::fprintf(f, "%d\n", kFileNodes);
    writeCoordinates(kFileNodes, 0.5);
    std::fprintf(f, "%d\n", kFileNodes);
    writeCoordinates(kFileNodes, 0.25);
    for (int j = kFileNodes - 1; j >= 0; --j) {
        for (int i = 0; i < kFileNodes; ++i) {
            const int hash = (i * 7919 + j * 104729) % 1000;
            if (hash == 0) {
                std::fputs("n/a\n", f);
            } else if (hash == 1) {
                std::fputc('\n', f);
            } else {
                const double v = 100.0 * std::sin(i * 0.01) * std::cos(j * 0.013) + 0.05 * i - 0.02 * j;
                std::fprintf(f, "%.6f\n", v);
            }
        }
    }
    std::fclose(f);
}

const std::string& gridFile() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "kvlib_bench";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "grid_2000x2000_v2.grd").string();
        if (!std::filesystem::exists(file)) {
            const std::string partial = file + ".part";
            writeGridFile(partial);
            std::filesystem::rename(partial, file);
        }
        return file;
    }();
    return path;
}

int64_t fileSize() { return static_cast<int64_t>(std::filesystem::file_size(gridFile())); }

// What KvLoadGrid does without the view's lock: read, build, automatic levels.
void BM_LoadGridFile(benchmark::State& state) {
    const std::string& path = gridFile();
    for (auto _ : state) {
        std::unique_ptr<kv::FieldGrid> grid;
        if (kv::loadGridFile(path.c_str(), &grid) != kv::LoadResult::Ok) {
            state.SkipWithError("the grid did not load");
            break;
        }
        grid->autoLevels();
        benchmark::DoNotOptimize(grid->ValueRange());
    }
    state.SetBytesProcessed(state.iterations() * fileSize());
}
BENCHMARK(BM_LoadGridFile)->Unit(benchmark::kMillisecond);

// The floor: read the file in one piece and convert every whitespace-separated token.
void BM_FromCharsBaseline(benchmark::State& state) {
    const std::string& path = gridFile();
    const size_t size = static_cast<size_t>(fileSize());
    std::unique_ptr<char[]> buffer(new char[size]);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        const size_t got = std::fread(buffer.get(), 1, size, f);
        std::fclose(f);
        const char* p = buffer.get();
        const char* const end = p + got;
        double sum = 0;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
            double v;
            const auto [next, ec] = std::from_chars(p, end, v);
            if (ec == std::errc()) {
                sum += v;
                p = next;
            } else {
                while (p < end && *p != ' ' && *p != '\n') ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_FromCharsBaseline)->Unit(benchmark::kMillisecond);

// What KvSetGrid does for a 4000 x 4000 grid: build from the host's arrays, automatic levels.
void BM_SetGrid4000(benchmark::State& state) {
    constexpr int n = 4000;
    std::vector<double> x(n), y(n), z(size_t(n) * n);
    std::vector<int32_t> mask(size_t(n) * n, 1);
    for (int i = 0; i < n; ++i) x[i] = y[i] = i;
    for (size_t k = 0; k < z.size(); ++k) {
        z[k] = std::sin(double(k % n) * 0.01) * 50.0 + double(k / n) * 0.01;
        if (k % 997 == 0) mask[k] = 0;
    }
    for (auto _ : state) {
        auto grid = kv::FieldGrid::create(n, n, x.data(), y.data(), z.data(), mask.data());
        if (!grid) {
            state.SkipWithError("the grid was not built");
            break;
        }
        grid->autoLevels();
        benchmark::DoNotOptimize(grid->ValueRange());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_SetGrid4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
