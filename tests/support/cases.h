// Tables of cases in tests: each row an input, what it should give, and an optional note;
// for_each_case runs a check on every row with the row's input and note shown when it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

template <class In, class Want> struct Case {
    In in;
    Want want;
    const char *note = nullptr;
};

// Calls check(row) for every row, inside a trace that names the row's number, its input
// and its note.
template <class Row, size_t N, class Check> void for_each_case(const Row (&rows)[N], Check check)
{
    for (size_t i = 0; i < N; ++i) {
        const Row &row = rows[i];
        std::string where = "case " + std::to_string(i) + ": " + testing::PrintToString(row.in);
        if (row.note)
            where += std::string(" (") + row.note + ")";
        SCOPED_TRACE(where);
        check(row);
    }
}
