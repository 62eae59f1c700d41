// make_sphere on the largest proper sphere (181 x 181, radius 16000), into a
// writer whose output is thrown away and into a real file, against the plain
// model of the tests (one formatted line at a time, sinl and cosl per value),
// which the tests hold make_sphere to.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "helpers/plain_model.hpp"
#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"

namespace {

const tolvaran::sphere_params largest{"big", 16000, 181, 181, 5};
const tolvaran::sphere_shape largest_shape = *tolvaran::judge_shape(largest).shape;
// The size of its file, as the plain model writes it.
const auto largest_bytes =
    static_cast<std::int64_t>(tolvaran::testing::plain_plg_text(largest).size());

std::string scratch_file() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/tolvaran-bench-" +
           std::to_string(::getpid()) + ".plg";
}

void make_sphere_discarded(benchmark::State& state) {
    for (auto _ : state) {
        tolvaran::plg_writer writer;
        writer.create("/dev/null");
        tolvaran::make_sphere(writer, largest_shape);
        writer.close();
    }
    state.SetBytesProcessed(state.iterations() * largest_bytes);
}
BENCHMARK(make_sphere_discarded)->Unit(benchmark::kMillisecond);

void make_sphere_to_file(benchmark::State& state) {
    const std::string path = scratch_file();
    for (auto _ : state) {
        tolvaran::plg_writer writer;
        writer.create(path);
        tolvaran::make_sphere(writer, largest_shape);
        writer.close();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * largest_bytes);
}
BENCHMARK(make_sphere_to_file)->Unit(benchmark::kMillisecond);

// The vertex section alone, by the fast path and by the extended-precision
// reference it must match.
void vertex_rings(benchmark::State& state) {
    const auto counts = tolvaran::count_sphere(largest);
    const bool reference = state.range(0) != 0;
    for (auto _ : state) {
        tolvaran::plg_writer writer;
        writer.create("/dev/null");
        if (reference) {
            tolvaran::write_vertex_rings_reference(writer, largest, counts);
        } else {
            tolvaran::write_vertex_rings(writer, largest, counts);
        }
        writer.close();
    }
    state.SetLabel(reference ? "extended precision" : "double with extended fallback");
}
BENCHMARK(vertex_rings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string slurp(const std::string& path) {
    std::string text;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            text.append(chunk, n);
        }
        std::fclose(in);
    }
    return text;
}

void plain_model_to_file(benchmark::State& state) {
    const std::string path = scratch_file();
    for (auto _ : state) {
        const std::string text = tolvaran::testing::plain_plg_text(largest);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    // A baseline is only worth comparing with if it writes the same bytes.
    const std::string baseline = slurp(path);
    {
        tolvaran::plg_writer writer;
        writer.create(path);
        tolvaran::make_sphere(writer, largest_shape);
        writer.close();
    }
    if (slurp(path) != baseline) {
        state.SkipWithError("the plain model writes other bytes than make_sphere");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * largest_bytes);
}
BENCHMARK(plain_model_to_file)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
