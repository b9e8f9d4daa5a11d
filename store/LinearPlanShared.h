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

// A row's fingerprint from its contact number and time stamp; a whole number is taken as it is
// stored, without making its text.
inline std::uint64_t fingerprintOf(ValueKind contactKind, std::string_view contact,
                                   ValueKind stampKind, std::int64_t stamp,
                                   std::string_view stampText) {
    Fingerprint fingerprint;
    fingerprint.add(contactKind, contact);
    if (stampKind == ValueKind::integer)
        fingerprint.add(stamp);
    else
        fingerprint.add(stampKind, stampText);
    return fingerprint.value();
}

// Where a statement holds a row's contact number and time stamp, found once for all its rows.
class StampColumns {
public:
    explicit StampColumns(const Selection& selection)
        : contact_(selection.indexOf("ContactNumber")),
          stamp_(selection.indexOf("TimeStampUnixTime")) {}

    // The row's contact number, valid until the row moves on.
    std::string_view contactOf(const Selection& row, ValueKind& kind) const {
        kind = row.kindAt(contact_);
        return row.textAt(contact_);
    }
    // The row's time stamp, valid until the row moves on: a whole number as it is, anything
    // else as its text.
    struct Stamp {
        ValueKind kind = ValueKind::null;
        std::int64_t integer = 0;
        std::string_view text;
    };
    Stamp stampOf(const Selection& row) const {
        Stamp stamp;
        stamp.kind = row.kindAt(stamp_);
        if (stamp.kind == ValueKind::integer)
            stamp.integer = row.integerAt(stamp_);
        else
            stamp.text = row.textAt(stamp_);
        return stamp;
    }
    std::uint64_t fingerprintOf(const Selection& row, ValueKind contactKind,
                                std::string_view contact) const {
        const Stamp stamp = stampOf(row);
        return linearplan::fingerprintOf(contactKind, contact, stamp.kind, stamp.integer,
                                         stamp.text);
    }

private:
    int contact_;
    int stamp_;
};

bool isCorrupt(const DatabaseError& error);

} // namespace palvo::linearplan
