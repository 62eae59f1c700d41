// One row of a table test, run under its label: a failed expectation inside
// names the row, and so does an exception thrown by a helper (a fixture that
// is missing, a child that cannot start, a shape with no object), which would
// otherwise end the whole test as "unknown file ... thrown in the test body",
// with no row and no line.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace tolvaran::testing {

template <typename body_fn>
void table_row(const std::string& label, body_fn&& body) {
    SCOPED_TRACE(label);
    try {
        body();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "row '" << label << "' threw: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "row '" << label << "' threw something that is not an exception";
    }
}

}  // namespace tolvaran::testing
