// The whole file written the plain way, as a reader of the format would
// write it from its description: one formatted line at a time, every
// coordinate from the long double definition (sinl and cosl per value),
// no kept text, no runs, no fast path. The tests hold make_sphere to it;
// the benchmark times it as the baseline.
#pragma once

#include <string>

#include "sphere/sphere.hpp"

namespace tolvaran::testing {

// The file's bytes for params that give a consistent object.
std::string plain_plg_text(const sphere_params& params);

}  // namespace tolvaran::testing
