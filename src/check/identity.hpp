// Whether an object is exactly what the tool writes: its arguments are
// recovered from the object, judged as the tool judges them, and the object
// is written again in memory by the tool's own make_sphere and compared
// byte for byte with the object's bytes as read.
#pragma once

#include <cstdint>
#include <string>

#include "check/reader.hpp"

namespace tolvaran::check {

struct identity_result {
    // A shape the tool accepts was recovered and written again, and the
    // object is its output or has every vertex of it.
    bool checked = false;
    std::string arguments;     // after the file name: "cap 100 4 3 7", the name quoted for a shell
    bool object_same = false;  // the object's lines are the tool's, byte for byte
    bool file_same = false;    // and so is every byte of the file before them
    // The first byte of the object's lines that differs (when not object_same).
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// Caller guarantees: the object is complete and without errors.
identity_result compare_with_tool(const parsed_object& object);

}  // namespace tolvaran::check
