// Every text tolvaran-convert prints, one row each in messages.cpp: the
// command's own complaints, the readers' and the steps' errors and
// warnings, the places they name and the summary's words. Each row's text
// names its fields in braces ("vertex index {index} is out of range"),
// filled by text/fill.hpp; the code that finds the fault gives only the
// fields. The manual's DIAGNOSTICS section is held to the rows
// (tests/convert/test_convert_messages.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "text/fill.hpp"

namespace tolvaran::convert {

enum class message : std::uint8_t {
    // The command line and the files.
    needs_value,
    bad_number,
    bad_decimals,
    bad_surface,
    unknown_option,
    unknown_format,
    no_format,
    arguments,
    no_writer,
    no_reader,
    cannot_read,
    cannot_write,
    side_refused,
    no_memory,
    warning,
    // Places in a file.
    place_line,
    place_line_column,
    place_byte,
    place_object,
    place_triangle,
    // The steps between reader and writer.
    no_object,
    fit_a_point,
    scaled_past_range,
    too_large_for_decimals,
    collapses_whole,
    collapses_decimals,
    collapsed_left_out,
    over_limits,
    // PLG.
    plg_cut_short,
    plg_object_left_out,
    plg_rest_converted,
    // OBJ and its MTL.
    colour_not_a_number,
    obj_vertex_fields,
    coordinate_text_not_finite,
    obj_face_too_few,
    left_out_forced,
    obj_index_not_a_number,
    obj_index_out_of_range,
    mtl_from_standard_input,
    mtl_not_read,
    // STL.
    stl_no_count,
    stl_count_past_end,
    stl_no_solid,
    stl_vertex_line,
    stl_facet_too_few,
    stl_ends_in_loop,
    stl_no_endsolid,
    // PLY.
    ply_value_of,
    ply_list_length_of,
    ply_list_value_of,
    ply_body_ends,
    ply_not_whole,
    ply_not_finite,
    ply_no_end_header,
    ply_no_magic,
    ply_format_line,
    ply_unknown_encoding,
    ply_element_line,
    ply_property_first,
    ply_list_types,
    ply_property_line,
    ply_unknown_line,
    ply_no_format,
    ply_rows_past_body,
    ply_no_xyz,
    ply_no_index_list,
    ply_list_length,
    ply_face_too_few,
    ply_index_out_of_range,
    ply_object_out_of_range,
    ply_body_goes_on,
    ply_no_vertices,
    // glTF and GLB.
    gltf_too_many_values,
    gltf_not_an_array,
    gltf_not_a_count,
    gltf_missing,
    gltf_past_the_end,
    gltf_not_a_string,
    gltf_compressed_file,
    gltf_unknown_extension,
    gltf_network_uri,
    gltf_not_beside,
    gltf_leaves_folder,
    gltf_data_not_base64,
    gltf_base64_character,
    gltf_not_an_object,
    gltf_buffer_beside_standard_input,
    gltf_buffer_without_uri,
    gltf_buffer_without_uri_outside_glb,
    gltf_buffer_short,
    gltf_two_parents,
    gltf_cycle,
    gltf_not_numbers,
    gltf_not_a_number,
    gltf_not_affine,
    gltf_view_past_buffer,
    gltf_stride,
    gltf_elements_past_view,
    gltf_component_type,
    gltf_element_type,
    gltf_no_elements,
    gltf_too_many_elements,
    gltf_sparse_not_object,
    gltf_sparse_count,
    gltf_sparse_index_type,
    gltf_sparse_not_increasing,
    gltf_sparse_past_accessor,
    gltf_mode,
    gltf_points_skipped,
    gltf_lines_skipped,
    gltf_line_loop_skipped,
    gltf_line_strip_skipped,
    gltf_compressed_mesh,
    gltf_no_position,
    gltf_indices_not_scalar,
    gltf_index_past_vertices,
    gltf_corners,
    gltf_positions_not_vec3,
    gltf_vertex_not_finite,
    gltf_mesh_points_skipped,
    gltf_transformed_not_finite,
    gltf_nested_too_deep,
    gltf_not_json,
    gltf_not_an_object_document,
    gltf_not_version_2,
    gltf_unreadable,
    glb_no_header,
    glb_version,
    glb_length_past_end,
    glb_chunk_header_cut,
    glb_chunk_past_end,
    glb_first_not_json,
    glb_no_json,
    gltf_float32_overflow,
    coordinate_not_finite,
    // The summary: one line per object written.
    summary,
    summary_merged,
    summary_dropped,
    faces_outward,
    faces_inward,
    faces_flat,
    faces_open,
};

// What a row's text is: a line of its own (after "tolvaran-convert: "), the
// reason of an error or a warning (after the file and the place), a place,
// words within another row's text, or words of the summary.
enum class message_kind : std::uint8_t { command, error, warning, place, part, report };

// An input that gives the row's line: `bytes` written as `input`, then
// `tolvaran-convert ARGUMENTS` run beside it, whose standard error holds
// `line`.
struct message_example {
    std::string_view input;
    std::string_view bytes;
    std::string_view arguments;
    std::string_view line;
};

struct message_row {
    message id;
    message_kind kind;
    std::string_view text;
    message_example example{};  // empty where the row has none
};

std::span<const message_row> message_rows();

// The row's text with its fields filled.
std::string say(message m, std::initializer_list<message_field> fields = {});

}  // namespace tolvaran::convert
