// Reading a key against one of the fixed part tables (chains, belts): each row
// carries a `key` string, and every table holds its own fallback row.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace cogsmith {

template <class Row>
bool tableHoldsKey(const std::vector<Row>& table, std::string_view key) {
    return std::any_of(table.begin(), table.end(), [&](const Row& row) { return row.key == key; });
}

// The row whose key is `key`; a key the table does not hold stands for the
// `fallback` row.
template <class Row>
const Row& tableRow(const std::vector<Row>& table, std::string_view key, std::string_view fallback) {
    for (const Row& row : table)
        if (row.key == key) return row;
    for (const Row& row : table)
        if (row.key == fallback) return row;
    return table.front(); // not reached: the fallback row is in the table
}

} // namespace cogsmith
