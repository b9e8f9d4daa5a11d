// The column names of a statement, found by name without regard to ASCII case, as the store's
// columns are read.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class ColumnNames {
public:
    void add(std::string_view name);

    // The column's place; raises the store's error that names it when there is none.
    int indexOf(std::string_view column) const;
    // The same without the error: -1 when there is none.
    int find(std::string_view column) const;

    std::size_t size() const noexcept { return folded_.size(); }

private:
    int scan(std::string_view column) const noexcept;

    std::vector<std::string> folded_; // in column order
    // The names asked for last, as they were spelled, by where their text lies: a row's columns
    // are asked for by the same few names again and again.
    struct Asked {
        const char* data = nullptr;
        std::string spelled;
        int index = -1;
    };
    mutable std::array<Asked, 16> asked_;
};

} // namespace palvo
