// What both halves of the linear plan use: a row's fingerprint, and whether an error of the
// engine says that the store is damaged. Included in store/ only.
#pragma once

#include "store/DatabaseError.h"
#include "store/Selection.h"

#include <cstdint>
#include <string_view>

namespace palvo::linearplan {

// What tells a row from another of the same store: its contact number and time stamp, each with
// its kind, folded into 64 bits (FNV-1a).
class Fingerprint {
public:
    void add(ValueKind kind, std::string_view bytes) {
        for (const char c : bytes)
            mix(static_cast<unsigned char>(c));
        end(kind);
    }
    void add(std::int64_t integer) {
        for (int shift = 0; shift < 64; shift += 8)
            mix(static_cast<unsigned char>(static_cast<std::uint64_t>(integer) >> shift));
        end(ValueKind::integer);
    }
    std::uint64_t value() const noexcept { return value_; }

private:
    // No value's bytes end the same way as another's with its kind and these after them.
    void end(ValueKind kind) {
        mix(static_cast<unsigned char>(kind));
        mix(0);
        mix(0xFF);
    }
    void mix(unsigned char byte) {
        value_ ^= byte;
        value_ *= 0x100000001B3u;
    }
    std::uint64_t value_ = 0xCBF29CE484222325u;
};

// Where a statement holds a row's contact number and time stamp, found once for all its rows.
class StampColumns {
public:
    explicit StampColumns(const Selection& selection)
        : contact_(selection.indexOf("ContactNumber")),
          stamp_(selection.indexOf("TimeStampUnixTime")) {}

    // The row's contact number, valid until the row moves on, and the row's fingerprint.
    std::string_view contactOf(const Selection& row, ValueKind& kind) const {
        kind = row.kindAt(contact_);
        return row.textAt(contact_);
    }
    std::uint64_t fingerprintOf(const Selection& row, ValueKind contactKind,
                                std::string_view contact) const {
        Fingerprint fingerprint;
        fingerprint.add(contactKind, contact);
        // A whole number is taken as it is stored, without making its text.
        if (const ValueKind kind = row.kindAt(stamp_); kind == ValueKind::integer)
            fingerprint.add(row.integerAt(stamp_));
        else
            fingerprint.add(kind, row.textAt(stamp_));
        return fingerprint.value();
    }

private:
    int contact_;
    int stamp_;
};

bool isCorrupt(const DatabaseError& error);

} // namespace palvo::linearplan
