// The documents against the tool: every shell session README.md and the
// documents under docs/ show (an indented block that begins with "$ ") and
// every example of the manuals (an .EX block) is run in a scratch folder, one
// folder per document, and what it prints and its statuses are compared
// with what the document shows. A message a document quotes in its text
// must appear in one of the sessions, so that no example can drift from the
// tool unseen.
//
// In a session, a line "$ command" is run by bash with standard output and
// standard error together; the lines after it are its output; a last line
// "[N]" is its status when that is not 0; a line "..." stands for any lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "check/codes.hpp"
#include "cli_expectations.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::testing::read_file;
using tolvaran::testing::sanitized;
using tolvaran::testing::scratch_dir;
using tolvaran::testing::table_row;
using tolvaran::testing::write_file;

struct session_step {
    std::string command;
    std::vector<std::string> output;
    int status = 0;
};

struct session {
    std::string where;  // the document and line it starts on
    std::vector<session_step> steps;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The steps of a block whose first line begins with "$ ".
session parse_session(std::string where, const std::vector<std::string>& block) {
    session s{std::move(where), {}};
    static const std::regex status_line(R"(\[([0-9]+)\])");
    for (const std::string& line : block) {
        if (line.rfind("$ ", 0) == 0) {
            s.steps.push_back({line.substr(2), {}, 0});
        } else {
            s.steps.back().output.push_back(line);
        }
    }
    for (session_step& step : s.steps) {
        std::smatch m;
        if (!step.output.empty() && std::regex_match(step.output.back(), m, status_line)) {
            step.status = std::stoi(m[1].str());
            step.output.pop_back();
        }
    }
    return s;
}

// The Markdown documents whose sessions and quoted messages are checked.
const char* const markdown_documents[] = {
    "README.md",           "docs/building.md",     "docs/testing.md",
    "docs/performance.md", "docs/architecture.md", "src/check/README.md",
    "web/README.md"};

// Indented code blocks of Markdown that begin with "$ ".
std::vector<session> markdown_sessions(const std::string& name, const std::string& text) {
    std::vector<session> sessions;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].rfind("    ", 0) != 0) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        std::vector<std::string> block;
        while (i < lines.size() && lines[i].rfind("    ", 0) == 0) {
            block.push_back(lines[i].substr(4));
            ++i;
        }
        if (block.front().rfind("$ ", 0) == 0) {
            sessions.push_back(parse_session(name + ":" + std::to_string(first + 1), block));
        }
    }
    return sessions;
}

// A line of an .EX block as the reader sees it, or nothing when it holds an
// escape this reading does not know (then the test would compare the wrong
// text, so it fails instead).
std::optional<std::string> unescape_roff(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        const std::string rest = line.substr(i + 1);
        if (rest.rfind('e', 0) == 0) {
            out += '\\';
            i += 1;
        } else if (rest.rfind('-', 0) == 0) {
            out += '-';
            i += 1;
        } else if (rest.rfind('&', 0) == 0) {
            i += 1;
        } else if (rest.rfind("(aq", 0) == 0) {
            out += '\'';
            i += 3;
        } else if (rest.rfind("(dq", 0) == 0) {
            out += '"';
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::vector<session> manual_sessions(const std::string& page, const std::string& text,
                                     std::string& fault) {
    std::vector<session> sessions;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != ".EX") {
            continue;
        }
        const std::size_t first = i + 1;
        std::vector<std::string> block;
        for (++i; i < lines.size() && lines[i] != ".EE"; ++i) {
            const std::optional<std::string> line = unescape_roff(lines[i]);
            if (!line) {
                fault += page + ":" + std::to_string(i + 1) + ": an escape not read here\n";
                continue;
            }
            block.push_back(*line);
        }
        if (!block.empty() && block.front().rfind("$ ", 0) == 0) {
            sessions.push_back(parse_session(page + ":" + std::to_string(first + 1), block));
        }
    }
    return sessions;
}

struct command_result {
    std::vector<std::string> lines;
    bool ends_in_newline = true;
    int status = -1;
};

// Runs one command in `folder` with the built tolvaran first on PATH.
command_result run_command(const std::string& folder, const std::string& command) {
    const std::string script = folder + "/.session-step";
    write_file(script, "cd '" + folder +
                           "' || exit 125\nexport PATH='" TOLVARAN_TOOL_DIR "':\"$PATH\"\n" +
                           command + "\n");
    const std::string shell = "timeout 60 bash '" + script + "' </dev/null 2>&1";
    std::FILE* pipe = ::popen(shell.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot start bash");
    }
    std::string text;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        text.append(chunk, n);
    }
    const int wait_status = ::pclose(pipe);
    command_result result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.ends_in_newline = text.empty() || text.back() == '\n';
    result.lines = lines_of(text);
    return result;
}

// Whether `got` is `shown`, a "..." line of `shown` standing for any lines.
bool matches(const std::vector<std::string>& shown, std::size_t s,
             const std::vector<std::string>& got, std::size_t g) {
    if (s == shown.size()) {
        return g == got.size();
    }
    if (shown[s] == "...") {
        for (std::size_t k = g; k <= got.size(); ++k) {
            if (matches(shown, s + 1, got, k)) {
                return true;
            }
        }
        return false;
    }
    return g < got.size() && got[g] == shown[s] && matches(shown, s + 1, got, g + 1);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

void run_sessions(const std::vector<session>& sessions) {
    scratch_dir dir;  // one folder for the whole document, read top to bottom
    for (const session& s : sessions) {
        for (const session_step& step : s.steps) {
            table_row(s.where + ": $ " + step.command, [&] {
                const command_result got = run_command(dir.path().string(), step.command);
                EXPECT_EQ(got.status, step.status);
                EXPECT_TRUE(got.ends_in_newline) << "the output's last line has no line feed";
                EXPECT_TRUE(matches(step.output, 0, got.lines, 0))
                    << "the document shows:\n"
                    << joined(step.output) << "the tool printed:\n"
                    << joined(got.lines);
            });
        }
    }
}

std::string document(const std::string& name) {
    const std::optional<std::string> text = read_file(std::string(TOLVARAN_DOCS_DIR) + "/" + name);
    if (!text) {
        throw std::runtime_error("cannot read " + name);
    }
    return *text;
}

TEST(DocumentExamples, EverySessionOfTheDocumentsIsWhatTheToolDoes) {
    if (sanitized) {
        // The sanitizers' runtime needs descriptors of its own before main,
        // which the sessions' descriptor limit does not leave it.
        GTEST_SKIP() << "the documents are checked against the plain builds";
    }
    const std::vector<session> sessions = markdown_sessions("README.md", document("README.md"));
    ASSERT_FALSE(sessions.empty());
    run_sessions(sessions);
    for (const char* name : markdown_documents) {
        if (std::string(name) != "README.md") {
            run_sessions(markdown_sessions(name, document(name)));
        }
    }
}

TEST(DocumentExamples, EveryExampleOfTheManualIsWhatTheToolDoes) {
    if (sanitized) {
        GTEST_SKIP() << "the documents are checked against the plain builds";
    }
    for (const char* page : {"tolvaran.1", "tolvaran-check.1", "tolvaran-convert.1"}) {
        std::string fault;
        const std::vector<session> sessions =
            manual_sessions(page, document(std::string("man/") + page), fault);
        EXPECT_EQ(fault, "");
        ASSERT_FALSE(sessions.empty()) << page;
        run_sessions(sessions);
    }
}

// The checker's manual lists every code, each with an example line of its
// own code and severity, and no code the checker does not have.
TEST(DocumentExamples, TheCheckersManualListsEveryCode) {
    const std::vector<std::string> lines = lines_of(document("man/tolvaran-check.1"));
    std::vector<std::string> listed;
    std::string code;
    for (const std::string& line : lines) {
        if (line.rfind(".B ", 0) != 0) {
            continue;
        }
        const std::string text = line.substr(3);
        if (tolvaran::check::code_named(text)) {
            code = text;
            continue;
        }
        if (!code.empty() && text.size() > 2 && text.front() == '"' &&
            text.find(" [" + code + "]\"") != std::string::npos) {
            const auto severity = std::string(tolvaran::check::severity_name(
                tolvaran::check::default_severity(*tolvaran::check::code_named(code))));
            EXPECT_NE(text.find(": " + severity + ": "), std::string::npos) << line;
            listed.push_back(code);
            code.clear();
        }
    }
    std::vector<std::string> all;
    for (std::size_t i = 0; i < tolvaran::check::code_count; ++i) {
        all.emplace_back(tolvaran::check::code_name(static_cast<tolvaran::check::finding_code>(i)));
    }
    for (const std::string& name : all) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
            << "man/tolvaran-check.1 has no entry with an example for " << name;
    }
    EXPECT_EQ(listed, all) << "the manual lists the codes in another order than the checker";
}

TEST(DocumentExamples, EveryMessageTheDocumentsQuoteIsInASession) {
    std::string shown;
    for (const char* name : markdown_documents) {
        for (const session& s : markdown_sessions(name, document(name))) {
            for (const session_step& step : s.steps) {
                shown += joined(step.output);
            }
        }
    }
    // Inline code in the prose that is a message or a quoted name.
    const std::regex code_span("`([^`]+)`");
    int quoted = 0;
    for (const char* name : markdown_documents) {
        std::size_t line_number = 0;
        for (const std::string& line : lines_of(document(name))) {
            ++line_number;
            if (line.rfind("    ", 0) == 0) {
                continue;
            }
            for (auto it = std::sregex_iterator(line.begin(), line.end(), code_span);
                 it != std::sregex_iterator(); ++it) {
                const std::string span = (*it)[1].str();
                if (span.rfind("tolvaran: ", 0) == 0 || span.find("$'") != std::string::npos) {
                    ++quoted;
                    EXPECT_NE(shown.find(span), std::string::npos)
                        << name << ":" << line_number << " quotes `" << span
                        << "`, which no session shows";
                }
            }
        }
    }
    EXPECT_GT(quoted, 0);
}

}  // namespace
