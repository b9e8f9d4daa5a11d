// A row's columns read by name, by the store's reading rules. Selections are read this way, and
// so can rows that tests make without a store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace palvo {

class ColumnReader {
public:
    virtual ~ColumnReader() = default;

    // NULL reads as empty text, an integer as its decimal digits, a text exactly as stored.
    std::string asText(std::string_view column) const { return std::string(asTextView(column)); }
    // The same text without a copy, valid until the row moves on.
    virtual std::string_view asTextView(std::string_view column) const = 0;
    // NULL reads as 0; an integer's lowest 32 bits are taken as a signed value.
    virtual std::int32_t asInteger(std::string_view column) const = 0;
};

} // namespace palvo
