// The formats the converter reads and writes: one row each, by extension.
#pragma once

#include <span>
#include <string_view>

#include "convert/model.hpp"

namespace tolvaran::convert {

using reader_function = scene (*)(std::string_view bytes, const read_context& context,
                                  diagnostics& notes);
using writer_function = written (*)(const scene& model, const write_options& options);

struct format {
    std::string_view extension;  // without the point, lower case: "obj"
    std::string_view name;       // as --from and --to take it, the same as the extension
    std::string_view words;      // for --help and the manual
    reader_function read;
    writer_function write;
    bool binary;  // its output is bytes, not lines of text
};

std::span<const format> formats();

// The row of `name` (an extension or a --from/--to value, any case), or null.
const format* find_format(std::string_view name);

}  // namespace tolvaran::convert
