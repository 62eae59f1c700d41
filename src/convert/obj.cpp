// Wavefront OBJ and its MTL. Vertices belong to the object ("o" or "g")
// they are given in, so that a PLG's vertex lists come back in their order;
// a face that uses another object's vertex gets a copy of it.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/colour.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "convert/text.hpp"

namespace tolvaran::convert {

namespace {

// Reads an OBJ in one pass over its lines, and writes one with its MTL. While reading, v lines
// fill the current object and a table from file-wide vertex numbers to an object and a place in
// it, the pair held here. Faces look their numbers up there and copy in a vertex that another
// object holds. After the last line, empty objects and faceless ones whose vertices were all
// copied are dropped. The writer turns each object's own numbers back into file-wide ones.
struct obj_vertex {
    std::uint32_t object;
    std::uint32_t local;
};

// The file's vertices, numbered as its faces number them, kept as runs of
// consecutive numbers that one object holds side by side: a few runs for
// a whole file, where a record per vertex would be 8 bytes each.
class vertex_runs {
public:
    // A vertex lengthens the last run when its local number follows on there. Copies take local
    // numbers too: after a run {3, 1, 0} of one vertex and a copy at local 1, the next v line has
    // local 2, but 0 + (4 - 3) is 1, so a new run {4, 1, 2} starts.
    void add(std::uint32_t object, std::uint32_t local) {
        if (runs_.empty() || runs_.back().object != object ||
            runs_.back().local + (count_ - runs_.back().first) != local) {
            runs_.push_back({count_, object, local});
        }
        ++count_;
    }
    [[nodiscard]] std::uint64_t size() const { return count_; }
    // Vertex `global`, below size().
    obj_vertex operator[](std::uint64_t global) const {
        // Tries the run of the last look-up first, so corners close together in the file skip the
        // search.
        if (!(last_ < runs_.size() && runs_[last_].first <= global &&
              (last_ + 1 == runs_.size() || global < runs_[last_ + 1].first))) {
            const auto after =
                std::upper_bound(runs_.begin(), runs_.end(), global,
                                 [](std::uint64_t g, const run& r) { return g < r.first; });
            // The search gives the first run that starts past `global`, so the one before holds
            // it: with starts 0, 3 and 4, number 3 finds the run at 4 and steps back to the run at
            // 3. The first run starts at 0, so there is one to step back to.
            last_ = static_cast<std::size_t>(after - runs_.begin()) - 1;
        }
        const run& r = runs_[last_];
        return {r.object, static_cast<std::uint32_t>(r.local + (global - r.first))};
    }
    // Calls `each(first, object, count)` for each run.
    template <typename Each>
    void for_each_run(Each each) const {
        for (std::size_t k = 0; k < runs_.size(); ++k) {
            const std::uint64_t end = k + 1 < runs_.size() ? runs_[k + 1].first : count_;
            each(runs_[k].first, runs_[k].object, end - runs_[k].first);
        }
    }

private:
    struct run {
        std::uint64_t first;  // the global number of its first vertex
        std::uint32_t object;
        std::uint32_t local;  // the first's number in its object
    };
    std::vector<run> runs_;
    std::uint64_t count_ = 0;
    mutable std::size_t last_ = 0;  // the run the last look-up found
};

// The colours of an MTL's materials, by name.
void read_mtl(std::string_view bytes, const std::string& file, scene& model) {
    line_reader lines(bytes);
    std::string_view line;
    std::vector<std::string_view> f;
    std::string current;
    bool have = false;
    while (lines.next(line)) {
        split_fields(line.substr(0, line.find('#')), f);
        if (f.empty()) {
            continue;
        }
        if (f[0] == "newmtl" && f.size() >= 2) {
            current = std::string(f[1]);
            have = true;
            model.material_named(current);
        } else if (f[0] == "Kd" && have && f.size() >= 4) {
            rgb colour{};
            for (std::size_t c = 0; c < 3; ++c) {
                if (!read_real(f[c + 1], colour[c])) {
                    throw convert_error(
                        file, line_place(lines.number()),
                        say(message::colour_not_a_number, {{"text", quoted(f[c + 1])}}));
                }
            }
            material& m = model.materials[model.material_named(current)];
            // Set outright, where material_named would fill only a missing colour: Kd replaces the
            // colour a plg_0xHHHH name gave.
            m.colour = colour;
        }
    }
}

// Good for one read(): the scene is moved out at the end, and the object numbers in vertices_ no
// longer match once objects are dropped.
class obj_reader {
public:
    obj_reader(const read_context& context, diagnostics& notes)
        : context_(context), notes_(notes) {}

    scene read(std::string_view bytes) {
        line_reader lines(bytes);
        std::string_view line;
        std::vector<std::string_view> f;
        // An object and a paint must stand before the first line, as v and f lines may come ahead
        // of any o, g or usemtl.
        start_object(file_stem(context_.file));
        paint_ = model_.material_named("");
        while (lines.next(line)) {
            line_ = lines.number();
            // A name may hold a '#'; the numbers of a line end at one.
            split_fields(line, f);
            if (f.empty() || f[0].front() == '#') {
                continue;
            }
            const std::string_view key = f[0];
            if (key == "v" || key == "f") {
                split_fields(line.substr(0, line.find('#')), f);
            }
            if (key == "v") {
                vertex(f);
            } else if (key == "f") {
                face(f);
            } else if (key == "o" || key == "g") {
                start_object(f.size() >= 2 ? name_of(line, key) : file_stem(context_.file));
            } else if (key == "usemtl" && f.size() >= 2) {
                paint_ = model_.material_named(name_of(line, key));
            } else if (key == "mtllib" && f.size() >= 2) {
                library(name_of(line, key));
            }
        }
        model_.objects.back().shrink();
        // An object of vertices alone whose every vertex a later object's
        // faces use (a file that gives its vertices first and its groups
        // after) is left out: those objects have their copies.
        std::vector<bool> copied(static_cast<std::size_t>(vertices_.size()), false);
        // Marked by file-wide number, so a vertex copied into several objects counts once.
        for (const auto& copies : copies_) {
            for (const auto& entry : copies) {
                copied[entry.first] = true;
            }
        }
        std::vector<std::size_t> used_elsewhere(model_.objects.size(), 0);
        // The runs hold v lines, not copies. Copies are made for faces, so in an object without
        // faces the two counts compared below cover the same vertices.
        vertices_.for_each_run([&](std::uint64_t first, std::uint32_t in, std::uint64_t count) {
            for (std::uint64_t v = first; v < first + count; ++v) {
                used_elsewhere[in] +=
                    copied[static_cast<std::size_t>(v)] ? std::size_t{1} : std::size_t{0};
            }
        });
        std::vector<object> kept;
        for (std::size_t k = 0; k < model_.objects.size(); ++k) {
            object& o = model_.objects[k];
            const bool vertices_only = o.polygon_count() == 0;
            // Example: 8 vertices ahead of two groups that use 4 each give 8 == 8, and the object
            // goes; with one of them unused, 7 != 8 keeps it.
            if ((o.vertex_count() > 0 || !vertices_only) &&
                !(vertices_only && used_elsewhere[k] == o.vertex_count())) {
                kept.push_back(std::move(o));
            }
        }
        model_.objects = std::move(kept);
        return std::move(model_);
    }

private:
    [[nodiscard]] std::string place() const { return line_place(line_); }

    // The rest of the line after its keyword, as a name.
    static std::string name_of(std::string_view line, std::string_view key) {
        // The key is the line's first field, so the first match is the keyword itself, even when
        // the name holds the same letter.
        std::string_view rest = line.substr(line.find(key) + key.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        return std::string(rest);
    }

    void start_object(std::string name) {
        // An object still empty is renamed, not followed by another, so an o line and then a g
        // line give one object under the second name. Its index and its entry in copies_ stay.
        if (!model_.objects.empty() && model_.objects.back().vertex_count() == 0 &&
            model_.objects.back().polygon_count() == 0) {
            model_.objects.back().name = std::move(name);
            return;
        }
        if (!model_.objects.empty()) {
            model_.objects.back().shrink();
        }
        object o;
        o.name = std::move(name);
        model_.objects.push_back(std::move(o));
        copies_.emplace_back();
    }

    void vertex(const std::vector<std::string_view>& f) {
        if (f.size() < 4) {
            throw convert_error(context_.file, place(), say(message::obj_vertex_fields));
        }
        double xyz[3];
        for (std::size_t c = 0; c < 3; ++c) {
            if (!read_real(f[c + 1], xyz[c])) {
                throw convert_error(
                    context_.file, place(),
                    say(message::coordinate_text_not_finite, {{"text", quoted(f[c + 1])}}));
            }
        }
        object& o = model_.objects.back();
        // Must come before add_vertex: the count before the addition is the new vertex's number in
        // its object.
        vertices_.add(static_cast<std::uint32_t>(model_.objects.size() - 1),
                      static_cast<std::uint32_t>(o.vertex_count()));
        // 0 - z rather than -z keeps a zero positive: 0 - 0 is 0, where negating gives -0.
        o.add_vertex(xyz[0], xyz[1], 0 - xyz[2]);
    }

    // With force, a face of too few corners is dropped before anything is stored. A bad index
    // throws with or without force and ends the read, so the corners already pushed reach no
    // result.
    void face(const std::vector<std::string_view>& f) {
        if (f.size() < 4) {
            const std::string why =
                say(message::obj_face_too_few, {{"count", std::to_string(f.size() - 1)}});
            if (!context_.options.force) {
                throw convert_error(context_.file, place(), why);
            }
            notes_.warn(
                located(context_.file, place(), say(message::left_out_forced, {{"reason", why}})));
            return;
        }
        object& o = model_.objects.back();
        const auto here = static_cast<std::uint32_t>(model_.objects.size() - 1);
        for (std::size_t i = 1; i < f.size(); ++i) {
            const std::string_view text = f[i].substr(0, f[i].find('/'));
            std::int64_t index = 0;
            if (!read_whole(text, index) || index == 0) {
                throw convert_error(context_.file, place(),
                                    say(message::obj_index_not_a_number, {{"text", quoted(f[i])}}));
            }
            // Counts the v lines so far, without copies, so a face can use only vertices given
            // above it. With 8 of them, 8 and -1 both give 7, while 9 gives 8 and -9 gives -1,
            // both refused.
            const auto count = static_cast<std::int64_t>(vertices_.size());
            const std::int64_t absolute = index < 0 ? count + index : index - 1;
            if (absolute < 0 || absolute >= count) {
                throw convert_error(context_.file, place(),
                                    say(message::obj_index_out_of_range,
                                        {{"index", text}, {"count", std::to_string(count)}}));
            }
            const obj_vertex v = vertices_[static_cast<std::uint64_t>(absolute)];
            o.indices.push_back(v.object == here ? v.local
                                                 : copy_of(static_cast<std::uint32_t>(absolute)));
        }
        // The paint outlives o and g lines: it holds until the next usemtl.
        o.end_polygon(paint_);
    }

    // The current object's copy of another object's vertex.
    std::uint32_t copy_of(std::uint32_t global) {
        auto& copies = copies_.back();
        auto [slot, added] = copies.try_emplace(global, 0);
        if (added) {
            object& o = model_.objects.back();
            const obj_vertex v = vertices_[global];
            const object& from = model_.objects[v.object];
            slot->second = static_cast<std::uint32_t>(o.vertex_count());
            const std::size_t at = std::size_t{3} * v.local;
            o.add_vertex(from.xyz[at], from.xyz[at + 1], from.xyz[at + 2]);
        }
        return slot->second;
    }

    void library(const std::string& name) {
        if (!context_.beside) {
            notes_.warn(located(context_.file, place(),
                                say(message::mtl_from_standard_input, {{"name", quoted(name)}})));
            return;
        }
        // A library that fails costs colours, not shapes: the error becomes a warning and the OBJ
        // is read on.
        try {
            read_mtl(context_.beside(name), name, model_);
        } catch (const convert_error& e) {
            notes_.warn(say(message::mtl_not_read, {{"error", e.what()}}));
        }
    }

    const read_context& context_;
    diagnostics& notes_;
    scene model_;
    vertex_runs vertices_;
    std::vector<std::unordered_map<std::uint32_t, std::uint32_t>> copies_;
    std::uint32_t paint_ = 0;
    std::uint64_t line_ = 0;
};

void append_component(std::string& out, double value) {
    out += ' ';
    append_shortest(out, value);
}

}  // namespace

scene read_obj(std::string_view bytes, const read_context& context, diagnostics& notes) {
    return obj_reader(context, notes).read(bytes);
}

written write_obj(const scene& model, const write_options& options) {
    written out;
    std::string& text = out.bytes;
    // The shortest text of a double is at most 24 characters; an index 20,
    // a usemtl line 17.
    reserve_output(
        text, model,
        {.per_object = 8, .per_vertex = 2 + 3 * 25, .per_polygon = 2 + 17, .per_corner = 1 + 20});
    text += "# written by tolvaran-convert\n";
    // Without a named output file, neither the MTL nor the mtllib line that would point to it is
    // written.
    const bool beside = !options.file.empty() && options.file != "-";
    std::string library;
    if (beside) {
        library = file_stem(options.file) + ".mtl";
        text += "mtllib " + library + "\n";
    }
    std::vector<bool> used(model.materials.size(), false);
    // The vertices of the objects already written. OBJ numbers run through the file from 1: after
    // an object of 8, index 0 of the next is written as 8 + 0 + 1 = 9.
    std::size_t offset = 0;
    for (const object& o : model.objects) {
        text += "o " + o.name + "\n";
        for (std::size_t v = 0; v < o.vertex_count(); ++v) {
            text += 'v';
            append_component(text, o.xyz[3 * v]);
            append_component(text, o.xyz[3 * v + 1]);
            append_component(text, 0 - o.xyz[3 * v + 2]);
            text += '\n';
        }
        // Starts empty for each object, which differs even from value 0, so the first polygon gets
        // a usemtl. Values are compared, not material indices: neighbours of one value share the
        // line.
        std::optional<std::uint16_t> painted;
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            const std::uint32_t paint = o.polygon_material[p];
            const std::uint16_t value = model.materials[paint].surface.value_or(0);
            used[paint] = true;
            if (painted != value) {
                text += "usemtl " + surface_material_name(value) + "\n";
                painted = value;
            }
            text += 'f';
            for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
                text += ' ';
                text += std::to_string(offset + o.indices[i] + 1);
            }
            text += '\n';
        }
        offset += o.vertex_count();
    }
    if (beside) {
        side_file mtl{library, "# written by tolvaran-convert\n"};
        // One flag for each 16-bit value: used materials of the same value share one usemtl name,
        // so they must give one newmtl.
        std::vector<bool> written_value(65536, false);
        for (std::size_t m = 0; m < model.materials.size(); ++m) {
            const std::uint16_t value = model.materials[m].surface.value_or(0);
            if (!used[m] || written_value[value]) {
                continue;
            }
            written_value[value] = true;
            const rgb colour = surface_colour(value);
            mtl.bytes += "newmtl " + surface_material_name(value) + "\nKd";
            for (const double c : colour) {
                append_component(mtl.bytes, c);
            }
            mtl.bytes += "\n";
        }
        out.beside.push_back(std::move(mtl));
    }
    return out;
}

}  // namespace tolvaran::convert
