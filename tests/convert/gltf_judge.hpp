// One input through the glTF reader, judged, for the fuzz target and the
// replay of its saved inputs: it reads or is refused with a convert_error,
// nothing else; and what it reads is written as GLB and read again to the
// same bytes (a fixed point).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "convert/convert.hpp"
#include "convert/model.hpp"

namespace tolvaran::testing {

inline std::string judge_gltf_input(const std::uint8_t* data, std::size_t size) {
    using namespace tolvaran::convert;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read_context context;
    context.file = "fuzz.gltf";  // no files beside it: a URI of one is refused
    try {
        diagnostics notes;
        scene model = read_gltf(bytes, context, notes);
        resolve_materials(model, std::nullopt);
        const std::string once = write_glb(model, {}).bytes;
        diagnostics again_notes;
        scene again = read_glb(once, context, again_notes);
        resolve_materials(again, std::nullopt);
        if (write_glb(again, {}).bytes != once) {
            return "the GLB written from what it read is not read back to the same bytes";
        }
    } catch (const convert_error&) {
        return "";
    } catch (const std::exception& e) {
        return std::string("an exception that is no convert_error: ") + e.what();
    }
    return "";
}

}  // namespace tolvaran::testing
