// A Windows date picture ("dd.MM.yyyy", "d. MMMM yyyy", ...) applied by the program itself, for
// the years before 1601 that the system's date formatting refuses. Windows only.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace palvo::platform {

// The date in the picture's letters (d, M, y and g in their counts, text in single quotes, ''
// inside them for a quote), with the user's day, month and era names; every other character as
// it stands.
std::string appliedDatePicture(std::wstring_view picture, const std::tm& date);

} // namespace palvo::platform
