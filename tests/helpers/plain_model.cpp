#include "helpers/plain_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "sphere/numerics.hpp"

namespace tolvaran::testing {
namespace {

// One line, formatted as printf formats it, added to `text`.
void line(std::string& text, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text.append(buffer, static_cast<std::size_t>(length));
}

// The lines around the object line and the sections, written once here
// for the model and for the layout of its lines.
constexpr std::string_view file_comments =
    "#plg file produced by Tolvaran\r\n#written by Dremmick\r\n\r\n";
constexpr std::string_view vertex_heading = "\r\n#Vertices\r\n\r\n";
constexpr std::string_view polygon_heading = "\r\n#Polys\r\n\r\n";

std::size_t lines_in(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

std::string plain_plg_text(const sphere_params& p) {
    const sphere_counts counts = count_sphere(p);
    std::string text(file_comments);
    text += std::string(p.objname);
    line(text, " %d %d\r\n", counts.vertex_count, counts.polygon_count);
    text += vertex_heading;

    // The rings from the origin pole, lat - 1 of them, lng points each: the
    // ring radius is truncated before x and z are formed from it.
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
            line(text, "%d %d %d \t #%d\r\n", trunc16(ring_radius * cosl(b)), y,
                 trunc16(ring_radius * sinl(b)), index++);
            theta = add_degrees(theta, counts.lng_step);
        }
        phi = add_degrees(phi, counts.lat_step);
    }
    // The opposite pole, then the origin pole with its five blanks.
    line(text, "0 %d 0 \t #%d\r\n", static_cast<std::int16_t>(2 * p.radius), index++);
    line(text, "0 0 0     \t #%d\r\n", index);
    text += polygon_heading;

    // The origin pole's fan, the bands, the opposite pole's fan.
    const int n = counts.vertex_count;
    const int l = p.lng;
    for (int s = 0; s < l - 1; ++s) {
        line(text, "%d 3 %d %d %d\r\n", p.color, n - 1, s + 1, s);
    }
    line(text, "%d 3 %d %d %d\r\n", p.color, n - 1, 0, l - 1);
    for (int g = 0; g < (p.lat - 2) * l; g += l) {
        for (int s = g; s < g + l - 1; ++s) {
            line(text, "%d 4 %d %d %d %d\r\n", p.color, s, s + 1, s + l + 1, s + l);
        }
        line(text, "%d 4 %d %d %d %d\r\n", p.color, g, g + l, g + 2 * l - 1, g + l - 1);
    }
    const int h = n - l - 2;
    for (int s = h; s < n - 3; ++s) {
        line(text, "%d 3 %d %d %d\r\n", p.color, n - 2, s, s + 1);
    }
    line(text, "%d 3 %d %d %d\r\n", p.color, n - 2, n - 3, h);
    return text;
}

plg_layout plain_plg_layout(std::size_t vertex_count, std::size_t polygon_count) {
    plg_layout at{};
    at.object_line = lines_in(file_comments);
    at.first_vertex_line = at.object_line + 1 + lines_in(vertex_heading);
    at.first_polygon_line = at.first_vertex_line + vertex_count + lines_in(polygon_heading);
    at.line_count = at.first_polygon_line + polygon_count;
    return at;
}

}  // namespace tolvaran::testing
