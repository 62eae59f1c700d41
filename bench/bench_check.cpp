// tolvaran-check on the tool's largest object and on 100 MB of them, from
// memory: the whole check (on the pool and in order, as the WebAssembly build
// runs it), and the reader alone with each object parsed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "check/reader.hpp"
#include "check/run_check.hpp"
#include "helpers/helpers.hpp"

namespace {

// Built on the first call and then kept for the whole run, so references and views into it stay
// valid. Callers fetch it before their timing loop, which keeps the building out of the measured
// time.
const std::string& largest() {
    static const std::string text = tolvaran::testing::sphere_text({"big", 16000, 181, 181, 5});
    return text;
}

// 57 outputs one after another: 100,476,351 bytes.
const std::string& hundred_megabytes(bool lf) {
    // The order of the two statics matters, since lf_text is made from crlf_text. The first call
    // builds both, whichever one it asks for.
    static const std::string crlf_text = [] {
        std::string text;
        for (int i = 0; i < 57; ++i) {
            text += largest();
        }
        return text;
    }();
    static const std::string lf_text = [] {
        std::string text;
        text.reserve(crlf_text.size());
        for (const char c : crlf_text) {
            if (c != '\r') {
                text += c;
            }
        }
        return text;
    }();
    return lf ? lf_text : crlf_text;
}

void check(benchmark::State& state, const std::string& bytes, int threads) {
    tolvaran::check::check_options options;
    options.threads = threads;
    // Opened once, outside the loop, so that opening is not timed and whatever is written to it is
    // discarded.
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvaran::check::check_bytes(options, "t.plg", bytes, out));
    }
    std::fclose(out);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void check_largest_object(benchmark::State& state) { check(state, largest(), 0); }
BENCHMARK(check_largest_object)->Unit(benchmark::kMillisecond);

void check_100mb_pooled(benchmark::State& state) { check(state, hundred_megabytes(false), -1); }
// The library's default clock counts only the main thread's CPU time, which would miss work done
// on pool threads and overstate the rate, so this uses elapsed time.
BENCHMARK(check_100mb_pooled)->Unit(benchmark::kMillisecond)->UseRealTime();

void check_100mb_lf_pooled(benchmark::State& state) { check(state, hundred_megabytes(true), -1); }
BENCHMARK(check_100mb_lf_pooled)->Unit(benchmark::kMillisecond)->UseRealTime();

void check_100mb_in_order(benchmark::State& state) { check(state, hundred_megabytes(false), 0); }
BENCHMARK(check_100mb_in_order)->Unit(benchmark::kMillisecond);

// A cursor over bytes it does not own. With 10 bytes left and 64 asked for, read copies 10 and
// returns 10; the next call returns 0, the end of input.
struct memory_source {
    std::string_view bytes;
    static std::ptrdiff_t read(void* context, char* data, std::size_t size) {
        auto* self = static_cast<memory_source*>(context);
        const std::size_t n = std::min(size, self->bytes.size());
        std::copy_n(self->bytes.data(), n, data);
        // Shortens the view only; the text behind it stays whole for the next iteration.
        self->bytes.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }
};

// The reader and the object parser, without the shape's judgement.
struct parse_only : tolvaran::check::object_handler {
    void gap(tolvaran::check::finding_group& /*findings*/) override {}
    void object(tolvaran::check::parsed_object& object) override {
        tolvaran::check::parse_object(object);
    }
};

void read_100mb(benchmark::State& state) {
    const std::string& bytes = hundred_megabytes(false);
    const tolvaran::check::code_policy policy;
    for (auto _ : state) {
        // Reading uses the source up, so each iteration needs a new one; a reused source would be
        // at its end from the second iteration on.
        memory_source source{bytes};
        parse_only handler;
        benchmark::DoNotOptimize(
            tolvaran::check::read_plg({memory_source::read, &source}, policy, handler));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(read_100mb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
