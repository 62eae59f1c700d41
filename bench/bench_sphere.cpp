// make_sphere on the largest proper sphere (181 x 181, radius 16000), into a
// writer whose output is thrown away and into a real file, against a plain
// baseline that formats each line with fprintf and calls sinl/cosl per value.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plg/plg_writer.hpp"
#include "sphere/numerics.hpp"
#include "sphere/sphere.hpp"

namespace {

const tolvaran::sphere_params largest{"big", 16000, 181, 181, 5};
const tolvaran::sphere_shape largest_shape = *tolvaran::judge_shape(largest).shape;
constexpr std::int64_t largest_bytes = 1762743;  // the size of its file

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

// The same bytes written the plain way: one fprintf per line, sinl and cosl
// per value.
void fprintf_baseline(std::FILE* out, const tolvaran::sphere_params& p) {
    using tolvaran::add_degrees;
    using tolvaran::rad;
    using tolvaran::trunc16;
    const auto counts = tolvaran::count_sphere(p);
    std::fprintf(out, "#plg file produced by Tolvaran\r\n#written by Dremmick\r\n\r\n");
    std::fprintf(out, "%s %d %d\r\n\r\n#Vertices\r\n\r\n", std::string(p.objname).c_str(),
                 counts.vertex_count, counts.polygon_count);
    const long double radius = p.radius;
    int index = 0;
    double phi = counts.lat_step;
    for (int i = 0; i < p.lat - 1; ++i) {
        const long double a = rad(phi);
        const std::int16_t ring_radius = trunc16(radius * sinl(a));
        const std::int16_t y = trunc16(radius - radius * cosl(a));
        double theta = 0.0;
        for (int j = 0; j < p.lng; ++j) {
            const long double b = rad(theta);
            std::fprintf(out, "%d %d %d \t #%d\r\n", trunc16(ring_radius * cosl(b)), y,
                         trunc16(ring_radius * sinl(b)), index++);
            theta = add_degrees(theta, counts.lng_step);
        }
        phi = add_degrees(phi, counts.lat_step);
    }
    std::fprintf(out, "0 %d 0 \t #%d\r\n", 2 * p.radius, index++);
    std::fprintf(out, "0 0 0     \t #%d\r\n\r\n#Polys\r\n\r\n", index);
    const int n = counts.vertex_count;
    const int l = p.lng;
    for (int s = 0; s < l - 1; ++s)
        std::fprintf(out, "%d 3 %d %d %d\r\n", p.color, n - 1, s + 1, s);
    std::fprintf(out, "%d 3 %d %d %d\r\n", p.color, n - 1, 0, l - 1);
    for (int g = 0; g < (p.lat - 2) * l; g += l) {
        for (int s = g; s < g + l - 1; ++s)
            std::fprintf(out, "%d 4 %d %d %d %d\r\n", p.color, s, s + 1, s + l + 1, s + l);
        std::fprintf(out, "%d 4 %d %d %d %d\r\n", p.color, g, g + l, g + 2 * l - 1, g + l - 1);
    }
    const int h = n - l - 2;
    for (int s = h; s < n - 3; ++s)
        std::fprintf(out, "%d 3 %d %d %d\r\n", p.color, n - 2, s, s + 1);
    std::fprintf(out, "%d 3 %d %d %d\r\n", p.color, n - 2, n - 3, h);
}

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

void fprintf_baseline_to_file(benchmark::State& state) {
    const std::string path = scratch_file();
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        fprintf_baseline(out, largest);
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
        state.SkipWithError("the fprintf baseline writes other bytes than make_sphere");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * largest_bytes);
}
BENCHMARK(fprintf_baseline_to_file)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
