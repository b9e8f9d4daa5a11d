// Calendar times in the ISO 8601 order with their offset from UTC written beside them, so that
// a reader in any zone and any locale reads the same instant.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace palvo {

// "2024-03-01 10:30:12 (UTC+01:00)": the sign is always written, and a zone that is at UTC
// writes "UTC+00:00". Offsets with seconds (the local mean times of old dates) write them too:
// "(UTC+00:19:32)".
void appendIsoTime(std::string& line, const std::tm& time, std::int32_t utcOffsetSeconds);

// "2024-03-01T10:30:12+01:00", the form that programs read; UTC is "+00:00".
void appendIso8601(std::string& line, const std::tm& time, std::int32_t utcOffsetSeconds);

// "2024-03-01 10:30:12 (UTC)", for times that are in UTC by choice rather than by the zone.
void appendUtcIsoTime(std::string& line, const std::tm& time);

// "2024-03-01". Years below 1000 have four digits ("0999"); years before year 0 are written
// with their minus sign and digits only ("-44").
std::string isoDate(const std::tm& time);

} // namespace palvo
