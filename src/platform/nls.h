// The national-language service (DosGetCtryInfo) on a POSIX host: the date order and
// separator, the time separator, the 12/24-hour clock and the thousands separator of the
// user's locale (LC_TIME and LC_NUMERIC).
#pragma once

#include <cstdint>

// The country information record: 38 bytes, as the program has always read it.
struct CountryInfo {
    uint16_t country;             // 0: the current country
    uint16_t codepage;            // 437
    uint16_t date_format;         // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char currency[5];
    char thousands_separator[2];  // one character and its terminator
    char decimal_separator[2];
    char date_separator[2];
    char time_separator[2];
    uint8_t currency_format;
    uint8_t decimal_places;
    uint8_t time_format;          // bit 0 set: 24-hour clock
    uint8_t reserved1[4];
    char data_separator[2];
    uint8_t reserved2[10];
};
static_assert(sizeof(CountryInfo) == 38, "the country record is 38 bytes");

constexpr uint8_t CTRY_TIME_24H = 0x01;

// Return code of a locale that cannot be read.
constexpr uint16_t ERROR_NLS_NO_COUNTRY_OR_CODEPAGE = 396;

// Fills `info` with the current country's conventions from the environment's locale
// (`size` bytes at most are written). Returns 0, or ERROR_NLS_NO_COUNTRY_OR_CODEPAGE when
// the locale cannot be read (the record is then zeroed and the caller's defaults apply).
[[nodiscard]] uint16_t nls_get_ctry_info(uint16_t size, CountryInfo *info);

// The conversion behind nls_get_ctry_info, from a locale's date format (D_FMT), time format
// (T_FMT) and thousands separator (THOUSEP, UTF-8). Any text is accepted: what cannot be
// read keeps its default (month-day-year, "-", ":", 12-hour clock, ","). Null texts count
// as empty.
void nls_country_from_formats(const char *date_fmt, const char *time_fmt,
                              const char *thousands, CountryInfo *info);
