// Every glTF and GLB the converter writes is read by two readers not ours:
// the Khronos glTF Validator, with no message at all, and assimp, with the
// counts the file gives (tests/gltf-validator/validate.mjs). The outputs:
// the tool's object of each row of the argument sets, and the glTF
// fixtures read and written again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/convert.hpp"
#include "convert/model.hpp"
#include "helpers/argument_sets.hpp"
#include "helpers/helpers.hpp"

namespace {

using tolvaran::convert::diagnostics;
using tolvaran::convert::read_context;
using tolvaran::convert::scene;

std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

TEST(GltfReaders, EveryOutputIsReadByTheValidatorAndAssimp) {
    ASSERT_NE(std::string(TOLVARAN_NODE), "") << "node is missing (scripts/install-deps --test)";
    ASSERT_NE(std::string(TOLVARAN_ASSIMP), "")
        << "assimp is missing (scripts/install-deps --test)";
    ASSERT_TRUE(tolvaran::testing::read_file(TOLVARAN_GLTF_VALIDATOR))
        << "the glTF Validator's packages are missing: npm ci in the build failed or npm is "
           "missing";
    const tolvaran::testing::scratch_dir dir;
    std::vector<std::string> files;
    const auto write = [&](const std::string& name, const scene& model) {
        for (const bool binary : {false, true}) {
            const std::string file = dir.path().string() + "/" + name + (binary ? ".glb" : ".gltf");
            tolvaran::testing::write_file(file, (binary ? tolvaran::convert::write_glb(model, {})
                                                        : tolvaran::convert::write_gltf(model, {}))
                                                    .bytes);
            files.push_back(file);
        }
    };
    for (const auto& row : tolvaran::testing::argument_sets()) {
        if (row.status != 0) {
            continue;
        }
        const tolvaran::sphere_params params = tolvaran::testing::params_of(row);
        read_context context;
        context.file = row.name;
        diagnostics notes;
        scene model =
            tolvaran::convert::read_plg(tolvaran::testing::sphere_text(params), context, notes);
        tolvaran::convert::resolve_materials(model, std::nullopt);
        write("row-" + row.name, model);
    }
    for (const char* name :
         {"nested.gltf", "strip-fan.gltf", "sparse.gltf", "cube.glb", "side.gltf"}) {
        read_context context;
        context.file = name;
        context.beside = [](std::string_view relative) {
            return tolvaran::testing::fixture("convert/gltf/" + std::string(relative));
        };
        const std::string bytes = tolvaran::testing::fixture(std::string("convert/gltf/") + name);
        diagnostics notes;
        scene model = tolvaran::convert::read_gltf(bytes, context, notes);
        tolvaran::convert::resolve_materials(model, std::nullopt);
        write(std::string("fixture-") + name, model);
    }
    std::string command = shell_quoted(TOLVARAN_NODE) + " " +
                          shell_quoted(TOLVARAN_GLTF_VALIDATOR) +
                          " --assimp=" + shell_quoted(TOLVARAN_ASSIMP);
    for (const std::string& file : files) {
        command += " " + shell_quoted(file);
    }
    const std::string log = dir.path().string() + "/readers.log";
    const int status = std::system((command + " >" + shell_quoted(log) + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << tolvaran::testing::read_file(log).value_or("(no log)");
}

// Every hostile glTF is refused with status 1 and no output, by the
// command under a 256 MiB address-space limit: a count of billions,
// chunks and accessors that lie, and a mesh without a buffer view used by
// 200,000 nodes, which would ask for gigabytes.
TEST(GltfReader, HostileInputsAreRefusedWithinAnAddressSpaceOf256MiB) {
#if defined(TOLVARAN_SANITIZED)
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    const tolvaran::testing::scratch_dir dir;
    const std::string folder = dir.path().string() + "/";
    std::string bomb =
        R"({"asset":{"version":"2.0"},"scene":0,"accessors":[{"componentType":5126,)"
        R"("count":999,"type":"VEC3"}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
        R"("nodes":[)";
    for (int i = 0; i < 200000; ++i) {
        bomb += i == 0 ? R"({"mesh":0})" : R"(,{"mesh":0})";
    }
    bomb += R"(],"scenes":[{"nodes":[0)";
    for (int i = 1; i < 200000; ++i) {
        bomb += "," + std::to_string(i);
    }
    bomb += "]}]}";
    tolvaran::testing::write_file(folder + "bomb.gltf", bomb);
    std::vector<std::string> inputs{folder + "bomb.gltf"};
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TOLVARAN_SOURCE_DIR) / "tests/fixtures/convert/gltf/bad")) {
        inputs.push_back(entry.path().string());
    }
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string output = folder + "out.plg";
        const std::string log = folder + "err.log";
        const std::string command = "ulimit -v 262144 && exec " +
                                    shell_quoted(TOLVARAN_CONVERT_EXE) + " " + shell_quoted(input) +
                                    " " + shell_quoted(output) + " 2>" + shell_quoted(log);
        const int status = std::system(("sh -c " + shell_quoted(command)).c_str());
        const std::string err = tolvaran::testing::read_file(log).value_or("");
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        EXPECT_EQ(err.find("bad_alloc"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// A model larger than the memory at hand is a named failure of its file
// (status 3), not an uncaught std::bad_alloc, and nothing is written: two
// million vertices take some 50 MiB as text and model beside each other.
TEST(ConvertMemory, AModelLargerThanTheMemoryIsNamedAndNothingIsWritten) {
#if defined(TOLVARAN_SANITIZED)
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    const tolvaran::testing::scratch_dir dir;
    const std::string input = dir.path().string() + "/large.obj";
    std::string text;
    text.reserve(16'000'000);
    for (int i = 0; i < 2'000'000; ++i) {
        text += "v 1 2 3\n";
    }
    text += "f 1 2 3\n";
    tolvaran::testing::write_file(input, text);
    const std::string output = dir.path().string() + "/large.plg";
    const std::string log = dir.path().string() + "/err.log";
    const std::string command = "ulimit -v 65536 && exec " + shell_quoted(TOLVARAN_CONVERT_EXE) +
                                " " + shell_quoted(input) + " " + shell_quoted(output) + " 2>" +
                                shell_quoted(log);
    const int status = std::system(("sh -c " + shell_quoted(command)).c_str());
    const std::string err = tolvaran::testing::read_file(log).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 3) << err;
    EXPECT_EQ(err, "tolvaran-convert: cannot convert '" + input + "': not enough memory\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
