// The built tolvaran-check as a user runs it: the command line and its
// refusals, the exit status over several files, files that cannot be
// opened or read, standard input, names that need quoting, a report that
// cannot be written; and memory: 100 MB of the tool's largest objects in
// little memory, a count of 4,000,000,000 and a line of 100 MB found under
// a 256 MiB address-space limit.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "sanitized.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::testing::child_env;
using tolvaran::testing::fixture;
using tolvaran::testing::run_check_tool;
using tolvaran::testing::sanitized;
using tolvaran::testing::scratch_dir;
using tolvaran::testing::sphere_text;
using tolvaran::testing::table_row;
using tolvaran::testing::write_file;

TEST(CheckCommandLine, WrongCommandLinesAreRefusedWithStatus2) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "tolvaran-check: no file given (- reads standard input)\n"},
        {{"--json"}, "tolvaran-check: no file given (- reads standard input)\n"},
        {{"--bogus", "x.plg"},
         "tolvaran-check: unknown option '--bogus' (tolvaran-check --help lists them)\n"},
        {{"-x", "x.plg"},
         "tolvaran-check: unknown option '-x' (tolvaran-check --help lists them)\n"},
        {{"x.plg", "--ignore"},
         "tolvaran-check: --ignore needs a code (tolvaran-check --help lists them)\n"},
        {{"--ignore", "nope", "x.plg"},
         "tolvaran-check: unknown code 'nope' (tolvaran-check --help lists them)\n"},
        {{"--error=no\x1b[31m", "x.plg"},
         "tolvaran-check: unknown code 'no'$'\\033''[31m' (tolvaran-check --help lists them)\n"},
        {{"--ignore", "not-text", "x.plg"},
         "tolvaran-check: --ignore not-text: an error cannot be ignored, only warnings and "
         "notes\n"},
        {{"--max-findings", "x", "x.plg"},
         "tolvaran-check: --max-findings needs a whole number of findings (got 'x')\n"},
        {{"--max-findings=-1", "x.plg"},
         "tolvaran-check: --max-findings needs a whole number of findings (got '-1')\n"},
        {{"x.plg", "--max-findings"},
         "tolvaran-check: --max-findings needs a whole number of findings (got '')\n"},
        {{"--threads", "9", "x.plg"},
         "tolvaran-check: --threads needs a whole number from 0 to 8 (got '9')\n"},
        {{"--threads=", "x.plg"},
         "tolvaran-check: --threads needs a whole number from 0 to 8 (got '')\n"},
    };
    for (const auto& c : cases) {
        table_row(c.args.empty() ? "(none)" : c.args.front(), [&] {
            const auto r = run_check_tool(c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out, "");
        });
    }
}

TEST(CheckCommandLine, HelpAndVersion) {
    const auto help = run_check_tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tolvaran-check [--json] [--ignore CODE]...", 0), 0U)
        << help.out;
    // Every option of the list is in the usage line too.
    const std::string usage = help.out.substr(0, help.out.find("\n\n"));
    for (const char* option : {"--json", "--ignore", "--error", "--max-findings", "--threads"}) {
        EXPECT_NE(usage.find(std::string("[") + option), std::string::npos) << option << usage;
    }
    for (const char* code :
         {"not-a-number (error)", "reversed-face (warning)", "differs-from-tool (note)"}) {
        EXPECT_NE(help.out.find(code), std::string::npos) << code;
    }
    EXPECT_EQ(help.err, "");
    const auto version = run_check_tool({"--version", "x.plg"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tolvaran-check 1.0\n");
}

TEST(CheckCommandLine, StatusOverSeveralFiles) {
    scratch_dir dir;
    const std::string good = dir.file("good.plg");
    const std::string warned = dir.file("warned.plg");
    const std::string bad = dir.file("bad.plg");
    const std::string missing = dir.file("missing.plg");
    write_file(good, fixture("check/box.plg"));
    write_file(warned, fixture("check/box-inward.plg"));
    write_file(bad, "box 8\n");
    const struct {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{good}, 0},         {{warned}, 0},        {{good, warned}, 0},
        {{bad}, 1},          {{good, bad}, 1},     {{missing}, 2},
        {{bad, missing}, 2}, {{missing, good}, 2}, {{dir.path().string()}, 2},
    };
    for (const auto& c : cases) {
        table_row(std::to_string(c.files.size()) + " files, status " + std::to_string(c.status),
                  [&] {
                      const auto r = run_check_tool(c.files);
                      EXPECT_EQ(r.status, c.status) << r.out << r.err;
                  });
    }
    const auto error_made = run_check_tool({"--error", "faces-inward", warned});
    EXPECT_EQ(error_made.status, 1) << error_made.out;

    // A file that cannot be opened is said on standard error; the others
    // are checked all the same.
    const auto mixed = run_check_tool({missing, good, dir.path().string()});
    EXPECT_EQ(mixed.err, "tolvaran-check: cannot open '" + missing +
                             "': No such file or directory\ntolvaran-check: cannot read '" +
                             dir.path().string() + "': Is a directory\n");
    EXPECT_NE(
        mixed.out.find(good + ": 1 object, 8 vertices, 6 polygons, closed, faces outward: ok\n"),
        std::string::npos)
        << mixed.out;

    const auto json = run_check_tool({"--json", missing, good});
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.out.find("{\"file\":\"" + missing +
                            "\",\"objects\":[],\"findings\":[],\"findings_left_out\":0"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"error\":\"cannot open '" + missing +
                            "': No such file or directory\",\"summary\":null,\"verdict\":null}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"exit_status\":2}\n"), std::string::npos) << json.out;
}

// The record of `file` in a JSON report: from its "file" key to the next
// record or the end of the list.
std::string json_record(const std::string& json, const std::string& file) {
    const std::size_t start = json.find("{\"file\":\"" + file + "\"");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = json.find("\n{\"file\":", start + 1);
    return json.substr(start, (end == std::string::npos ? json.find("\n],", start) : end) - start);
}

// Each file's record holds its own findings only, whatever came before it:
// one that cannot be opened, or a sound one, after a file with findings.
TEST(CheckCommandLine, EachJsonRecordHoldsItsOwnFindingsOnly) {
    scratch_dir dir;
    const std::string flipped = dir.file("flipped.plg");
    const std::string good = dir.file("good.plg");
    const std::string missing = dir.file("missing.plg");
    write_file(flipped, fixture("check/box-reversed.plg"));
    write_file(good, fixture("check/box.plg"));
    const struct {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{flipped, missing}, 2},
        {{flipped, good}, 0},
        {{flipped, missing, good}, 2},
        {{flipped, flipped, missing}, 2},
    };
    for (const auto& c : cases) {
        table_row(std::to_string(c.files.size()) + " files", [&] {
            std::vector<std::string> args{"--json"};
            args.insert(args.end(), c.files.begin(), c.files.end());
            const auto r = run_check_tool(args);
            EXPECT_EQ(r.status, c.status) << r.err;
            for (const std::string& file : c.files) {
                const std::string record = json_record(r.out, file);
                const bool has_findings = file == flipped;
                EXPECT_EQ(record.find("\"findings\":[]") == std::string::npos, has_findings)
                    << record;
                if (has_findings) {
                    EXPECT_NE(record.find("\"code\":\"reversed-face\""), std::string::npos)
                        << record;
                }
            }
            const std::string end = "\"exit_status\":" + std::to_string(c.status) + "}\n";
            EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
        });
    }
}

TEST(CheckCommandLine, NamesAsGivenOrQuoted) {
    scratch_dir dir;
    const std::string cap = fixture("cap.plg");
    write_file(dir.file("my cap.plg"), cap);
    write_file(dir.file("-cap.plg"), cap);
    write_file(dir.file("bad\nname.plg"), "x 1\n");
    // The tool's command names the file as the checker was given it.
    const auto spaced = run_check_tool({dir.file("my cap.plg")});
    EXPECT_NE(spaced.out.find(dir.file("my cap.plg") + ": identical to the output of tolvaran '" +
                              dir.file("my cap.plg") + "' cap 100 4 3 7\n"),
              std::string::npos)
        << spaced.out;
    const auto dashed = run_check_tool({"--", dir.file("-cap.plg")});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    // A name that could drive the terminal is quoted, shell style.
    const auto controlled = run_check_tool({dir.file("bad\nname.plg")});
    EXPECT_EQ(controlled.status, 1);
    // (Built by appending: GCC 12 at -O3 takes a literal before a temporary
    // string for an overlapping copy.)
    std::string quoted = "'";
    quoted += dir.path().string();
    quoted +=
        "/bad'$'\\n''name.plg':1:4: error: the object line has no polygon count "
        "[missing-field]\n";
    EXPECT_NE(controlled.out.find(quoted), std::string::npos) << controlled.out;

    // A right-to-left override would show "rtl<U+202E>gnp.plg" as "rtlgpl.png"
    // and turn the rest of the line around: escaped as a control byte is.
    const std::string rtl = dir.file("rtl\xe2\x80\xaegnp.plg");
    write_file(rtl, "x 1\n");
    const auto reversed = run_check_tool({rtl});
    EXPECT_EQ(reversed.out.rfind(
                  "'" + dir.path().string() + "/rtl'$'\\342\\200\\256''gnp.plg':1:4: error: ", 0),
              0U)
        << reversed.out;

    // JSON gives the name's bytes, and where the text quotes it, the quoted
    // form beside it, from which a shell gives back every byte.
    const std::string latin = dir.file("caf\xe9.plg");
    write_file(latin, fixture("check/box.plg"));
    const auto json = run_check_tool({"--json", latin, rtl, dir.file("my cap.plg")});
    EXPECT_NE(json.out.find("{\"file\":\"" + dir.path().string() +
                            "/caf\\ufffd.plg\",\"file_quoted\":\"'" + dir.path().string() +
                            "/caf'$'\\\\351''.plg'\",\"objects\":["),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"file\":\"" + dir.path().string() +
                            "/rtl\\u202egnp.plg\",\"file_quoted\":\"'" + dir.path().string() +
                            "/rtl'$'\\\\342\\\\200\\\\256''gnp.plg'\",\"objects\":["),
              std::string::npos)
        << json.out;
    // An ordinary name, blanks and all, is the name alone.
    EXPECT_NE(json.out.find("{\"file\":\"" + dir.file("my cap.plg") + "\",\"objects\":["),
              std::string::npos)
        << json.out;
}

TEST(CheckCommandLine, ThreadsChangeNothingInTheReport) {
    scratch_dir dir;
    std::string many;
    for (const char* name : {"check/box.plg", "check/box-reversed.plg", "check/two-objects.plg",
                             "cap.plg", "ball.plg", "check/box-bent.plg"}) {
        many += fixture(name);
    }
    write_file(dir.file("many.plg"), many + many);
    const auto in_order = run_check_tool({"--threads", "0", dir.file("many.plg")});
    for (const char* threads : {"1", "3", "8"}) {
        const auto pooled =
            run_check_tool({"--threads=" + std::string(threads), dir.file("many.plg")});
        EXPECT_EQ(pooled.out, in_order.out) << threads;
        EXPECT_EQ(pooled.status, in_order.status) << threads;
    }
    EXPECT_EQ(in_order.status, 0) << in_order.out;
}

TEST(CheckCommandLine, StandardInput) {
    scratch_dir dir;
    write_file(dir.file("cap.plg"), fixture("cap.plg"));
    child_env env;
    env.stdin_file = dir.file("cap.plg");
    const auto r = run_check_tool({"-"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "<stdin>: identical to the output of tolvaran cap.plg cap 100 4 3 7\n"
              "<stdin>: 1 object, 10 vertices, 12 polygons, closed, faces outward: ok\n");
}

TEST(CheckCommandLine, AReportThatCannotBeWrittenIsAFailure) {
    scratch_dir dir;
    write_file(dir.file("box.plg"), fixture("check/box.plg"));
    child_env env;
    env.out = tolvaran::testing::stdout_kind::full;
    // --help and --version as much as a report: text lost is a failure.
    const std::vector<std::string> cases[] = {
        {dir.file("box.plg")},
        {"--json", dir.file("box.plg")},
        {"--help"},
        {"--version"},
    };
    for (const auto& args : cases) {
        table_row(args.front(), [&] {
            const auto r = run_check_tool(args, env);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err,
                      "tolvaran-check: cannot write standard output: No space left on device\n");
        });
    }
}

// 100 MB of the tool's largest objects, one after another as a file of
// concatenated outputs holds them: read in a few MiB, since memory follows
// the largest object, never the file. A third of them takes as much as the
// whole (the objects in flight are as many either way); and the whole stays
// under 64 MiB resident where no sanitizer adds its own shadow memory.
TEST(CheckScale, ManyLargeObjectsInLittleMemory) {
    if (sanitized) {
        // Freed memory held back to catch a use after free would grow with
        // the file; this test is about the checker's own memory.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string held = std::string(options != nullptr ? options : "") +
                                 ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
        ::setenv("ASAN_OPTIONS", held.c_str(), 1);
    }
    scratch_dir dir;
    const std::string big = sphere_text({"big", 16000, 181, 181, 5});
    ASSERT_GT(big.size() * 57, std::size_t{100'000'000}) << "57 of them are not 100 MB";
    const auto write_objects = [&](const std::string& path, int count) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < count; ++i) {
            out << big;
        }
        return static_cast<bool>(out.flush());
    };
    const std::string third = dir.file("big19.plg");
    const std::string whole = dir.file("big57.plg");
    ASSERT_TRUE(write_objects(third, 19));
    ASSERT_TRUE(write_objects(whole, 57));
    const std::string expected = whole +
                                 ": 57 objects, 1,857,174 vertices, 1,867,377 polygons, closed, "
                                 "faces outward: ok\n";
    constexpr long mib = 1024;  // in KiB
    // Read in order, the peak is the same from run to run: three times the
    // objects may cost nothing more. On a pool, which objects are in flight
    // together depends on the scheduler, and the peak moves by a few MiB
    // between runs (most on a busy machine); keeping the 38 more objects
    // would add some 45 MiB.
    struct memory_case {
        std::string threads;
        long margin_kib;
    };
    for (const memory_case& c : {memory_case{"0", 2 * mib}, memory_case{"2", 16 * mib}}) {
        table_row("--threads " + c.threads, [&] {
            const auto small = run_check_tool({"--threads", c.threads, third});
            const auto r = run_check_tool({"--threads", c.threads, whole});
            EXPECT_EQ(small.status, 0) << small.out;
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, expected);
            EXPECT_LE(r.peak_kib, small.peak_kib + c.margin_kib)
                << "KiB resident for 57 objects against " << small.peak_kib << " for 19";
            if (!sanitized) {
                EXPECT_LE(r.peak_kib, 64 * mib) << "KiB resident";
            }
        });
    }
}

// A count of 4,000,000,000 and a line of 100 MB are errors found before
// anything is allocated for them: under a 256 MiB address-space limit.
// (AddressSanitizer reserves terabytes of address space for its shadow, so
// the limit cannot hold in that build.)
TEST(CheckScale, HugeCountsAndLinesUnderAnAddressSpaceLimit) {
    if (sanitized) {
        GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
    }
    scratch_dir dir;
    write_file(dir.file("count.plg"), "huge 4000000000 4000000000\n0 0 0\n");
    {
        std::ofstream out(dir.file("line.plg"), std::ios::binary);
        const std::string chunk(1 << 20, '7');
        for (int i = 0; i < 100; ++i) {
            out << chunk;
        }
        ASSERT_TRUE(out.flush());
    }
    child_env env;
    env.max_address_space = 256UL << 20U;
    const auto count = run_check_tool({dir.file("count.plg")}, env);
    EXPECT_EQ(count.status, 1) << count.err;
    EXPECT_EQ(count.out, dir.file("count.plg") +
                             ":1:6: error: the vertex count 4000000000 is out of range (0 to "
                             "32,767) [out-of-range]\n" +
                             dir.file("count.plg") + ": no object: 1 error\n");
    const auto line = run_check_tool({dir.file("line.plg")}, env);
    EXPECT_EQ(line.status, 1) << line.err;
    EXPECT_EQ(line.out, dir.file("line.plg") +
                            ":1:262145: error: line longer than 262,144 bytes [too-long]\n" +
                            dir.file("line.plg") + ": no object: 1 error\n");
}

// Every finding --max-findings lets through goes into the JSON document,
// which is written as the file is read: 312,500 findings (65 MB of JSON)
// under a 64 MiB address-space limit, in which keeping them all until the
// file's end does not fit.
TEST(CheckScale, JsonOfManyFindingsUnderAnAddressSpaceLimit) {
    if (sanitized) {
        GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
    }
    scratch_dir dir;
    {
        // Four vertices no polygon uses (and no polygon: not closed).
        std::ofstream out(dir.file("unused.plg"), std::ios::binary);
        for (int i = 0; i < 62'500; ++i) {
            out << "u 4 0\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n";
        }
        ASSERT_TRUE(out.flush());
    }
    child_env env;
    env.max_address_space = 64UL << 20U;
    const auto r =
        run_check_tool({"--json", "--max-findings", "1000000", dir.file("unused.plg")}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t findings = 0;
    for (std::size_t at = r.out.find("\"code\":\"unused-vertex\""); at != std::string::npos;
         at = r.out.find("\"code\":\"unused-vertex\"", at + 1)) {
        ++findings;
    }
    EXPECT_EQ(findings, 250'000U);
    EXPECT_NE(r.out.find("\"findings_left_out\":0,"), std::string::npos);
    EXPECT_NE(r.out.find("\"unused-vertex\":250000}"), std::string::npos);
    const std::string end = "},\"exit_status\":0}\n";
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);

    // With no folder for a scratch file the findings stay in memory (no
    // limit here), and the document is the same.
    child_env no_folder;
    no_folder.through = {"env", "TMPDIR=/no/such/folder"};
    const auto in_memory =
        run_check_tool({"--json", "--max-findings", "1000000", dir.file("unused.plg")}, no_folder);
    EXPECT_EQ(in_memory.status, 0) << in_memory.err;
    EXPECT_TRUE(in_memory.out == r.out) << "the documents differ";
}

// An object too large for the memory at hand fails its file, which is
// named, and the files after it are checked: a polygon of 30,000 indices
// on each of 1,000 lines (60 MB) under a 128 MiB limit, then a sound box.
TEST(CheckScale, AnObjectTooLargeForMemoryFailsItsFileAlone) {
    if (sanitized) {
        GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
    }
    scratch_dir dir;
    {
        std::ofstream out(dir.file("huge.plg"), std::ios::binary);
        std::string polygon = "1 30000";
        for (int i = 0; i < 30'000; ++i) {
            polygon += i % 3 == 0 ? " 0" : i % 3 == 1 ? " 1" : " 2";
        }
        out << "huge 3 1000\n0 0 0\n1 0 0\n0 1 0\n";
        for (int i = 0; i < 1000; ++i) {
            out << polygon << '\n';
        }
        ASSERT_TRUE(out.flush());
    }
    write_file(dir.file("box.plg"), fixture("check/box.plg"));
    child_env env;
    env.max_address_space = 128UL << 20U;
    for (const char* threads : {"0", "2"}) {
        table_row(std::string("--threads ") + threads, [&] {
            const auto r = run_check_tool(
                {"--threads", threads, dir.file("huge.plg"), dir.file("box.plg")}, env);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "tolvaran-check: cannot check '" + dir.file("huge.plg") +
                                 "': not enough memory\n");
            EXPECT_NE(r.out.find(dir.file("box.plg") +
                                 ": 1 object, 8 vertices, 6 polygons, closed, faces outward: "
                                 "ok\n"),
                      std::string::npos)
                << r.out;
        });
    }
}

// A thread that cannot start (no room for its stack under a 64 MiB
// address-space limit) is no failure: the objects are judged on the threads
// that started, or in order, and the report is the one of --threads 0.
TEST(CheckScale, ThreadsThatCannotStartAreDoneWithout) {
    if (sanitized) {
        GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
    }
    scratch_dir dir;
    write_file(dir.file("cap.plg"), fixture("cap.plg"));
    {
        // Over 4 MiB of small objects, where the default starts its threads.
        std::ofstream out(dir.file("caps.plg"), std::ios::binary);
        const std::string cap = fixture("cap.plg");
        for (std::size_t bytes = 0; bytes < (std::size_t{6} << 20U); bytes += cap.size()) {
            out << cap;
        }
        ASSERT_TRUE(out.flush());
    }
    child_env limited;
    limited.max_address_space = 64UL << 20U;
    for (const char* file : {"cap.plg", "caps.plg"}) {
        const auto in_order = run_check_tool({"--threads", "0", dir.file(file)});
        for (const std::vector<std::string>& threads :
             {std::vector<std::string>{}, std::vector<std::string>{"--threads", "8"}}) {
            table_row(std::string(file) + (threads.empty() ? "" : " --threads 8"), [&] {
                std::vector<std::string> args = threads;
                args.push_back(dir.file(file));
                const auto r = run_check_tool(args, limited);
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.out, in_order.out);
            });
        }
    }
}

}  // namespace
