/*
 * Finds a column's index by name, ignoring ASCII case. Names are folded once, as they are added; a
 * lookup tries the remembered answers in asked_ before it scans. Answers, -1 included, are not
 * dropped by a later add, so add the names before the first lookup.
 */
#include "store/ColumnNames.h"

#include "platform/AsciiCase.h"
#include "store/DatabaseError.h"

#include <cstdint>

namespace palvo {

namespace {

// Compares a name with one already folded.
bool equalsFolded(std::string_view name, std::string_view folded) {
    if (name.size() != folded.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (foldedAscii(name[i]) != folded[i])
            return false;
    return true;
}

} // namespace

void ColumnNames::add(std::string_view name) {
    folded_.push_back(foldedAscii(name));
}

// Of two columns with the same name, the first is found.
int ColumnNames::scan(std::string_view column) const noexcept {
    // A handful of columns: a scan is quicker than hashing, and it allocates nothing.
    for (std::size_t i = 0; i < folded_.size(); ++i)
        if (equalsFolded(column, folded_[i]))
            return static_cast<int>(i);
    return -1;
}

int ColumnNames::find(std::string_view column) const {
    // The text's address picks the slot: 0x1000 gives 0, 0x1008 gives 1. The spelling is compared
    // as well, because a buffer can be reused for another name.
    Asked& asked = asked_[(reinterpret_cast<std::uintptr_t>(column.data()) >> 3) % asked_.size()];
    if (asked.data == column.data() && asked.spelled == column)
        return asked.index;
    asked.data = nullptr;
    asked.spelled.assign(column);
    asked.index = scan(column);
    asked.data = column.data();
    return asked.index;
}

int ColumnNames::indexOf(std::string_view column) const {
    const int index = find(column);
    if (index < 0)
        throw DatabaseError("Field '" + std::string(column) + "' not found");
    return index;
}

} // namespace palvo
