// What both halves of the linear plan use: a rowid read as a number, a row's fingerprint, and
// whether an error of the engine says that the store is damaged. Included in store/ only.
#pragma once

#include "store/DatabaseError.h"
#include "store/Selection.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace palvo::linearplan {

// What tells a row from another of the same store: its contact number and time stamp, each with
// its kind, folded into 64 bits (FNV-1a).
class Fingerprint {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes)
            mix(static_cast<unsigned char>(c));
        mix(0);
        mix(0xFF); // no value's bytes end the same way as another's with this after them
    }
    std::uint64_t value() const noexcept { return value_; }

private:
    void mix(unsigned char byte) {
        value_ ^= byte;
        value_ *= 0x100000001B3u;
    }
    std::uint64_t value_ = 0xCBF29CE484222325u;
};

inline std::uint64_t fingerprintOf(const Selection& row) {
    Fingerprint fingerprint;
    fingerprint.add(row.asTextView("ContactNumber"));
    fingerprint.add(row.asTextView("ContactType"));
    fingerprint.add(row.asTextView("TimeStampUnixTime"));
    fingerprint.add(row.asTextView("StampType"));
    return fingerprint.value();
}

inline std::int64_t integerOf(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool isCorrupt(const DatabaseError& error);

} // namespace palvo::linearplan
