// DosGetCtryInfo from the environment's locale: the date order and separator come from
// LC_TIME's date format, the time separator and the clock from its time format, the
// thousands separator from LC_NUMERIC. The global locale of the process is not touched.
#include "platform/nls.h"

#include "platform/seams.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

// What the conversion reads out of one format text.
struct FormatScan {
    char fields[3] = {};   // 'd', 'm', 'y' (date) or 'h', 'm' (time) in order of appearance
    int count = 0;
    char separator = 0;    // first literal between the first and the second field
    bool twelve_hour = false;
    bool saw_hour = false;
};

// A separator the screen can show in one cell: printable ASCII that is no letter or digit.
bool usable_separator(unsigned char c)
{
    if (c < 0x20 || c > 0x7E || c == '%')
        return false;
    return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

void add_field(FormatScan &s, char field)
{
    for (int i = 0; i < s.count; ++i)
        if (s.fields[i] == field)
            return;
    if (s.count < 3)
        s.fields[s.count++] = field;
}

void scan_format(const char *fmt, bool time, FormatScan &s, int depth);

// One conversion character of a format, with the composite ones expanded.
void scan_conversion(char c, bool time, FormatScan &s, int depth)
{
    if (!time) {
        switch (c) {
        case 'D': scan_format("%m/%d/%y", time, s, depth + 1); return;
        case 'F': scan_format("%Y-%m-%d", time, s, depth + 1); return;
        case 'd': case 'e': add_field(s, 'd'); return;
        case 'm': case 'b': case 'B': case 'h': add_field(s, 'm'); return;
        case 'y': case 'Y': case 'C': case 'G': case 'g': add_field(s, 'y'); return;
        default: return;
        }
    }
    switch (c) {
    case 'T': scan_format("%H:%M:%S", time, s, depth + 1); return;
    case 'R': scan_format("%H:%M", time, s, depth + 1); return;
    case 'r': scan_format("%I:%M:%S %p", time, s, depth + 1); return;
    case 'H': case 'k': s.saw_hour = true; add_field(s, 'h'); return;
    case 'I': case 'l': s.saw_hour = true; s.twelve_hour = true; add_field(s, 'h'); return;
    case 'p': case 'P': s.twelve_hour = true; return;
    case 'M': add_field(s, 'm'); return;
    default: return;
    }
}

void scan_format(const char *fmt, bool time, FormatScan &s, int depth)
{
    if (!fmt || depth > 2)
        return;
    for (size_t i = 0; fmt[i];) {
        if (fmt[i] != '%') {
            if (s.count == 1 && !s.separator && usable_separator(static_cast<unsigned char>(fmt[i])))
                s.separator = fmt[i];
            ++i;
            continue;
        }
        ++i;
        // Flags, field widths and the E and O modifiers of glibc formats.
        while (fmt[i] && std::strchr("-_0^#+EO123456789", fmt[i]))
            ++i;
        if (!fmt[i])
            break;
        scan_conversion(fmt[i], time, s, depth);
        ++i;
    }
}

// The thousands separator as one code page 437 character: the no-break spaces count as a
// blank and the right single quote as an apostrophe; anything else unusable gives ",".
char thousands_char(const char *sep)
{
    if (!sep || !sep[0])
        return ',';
    auto u = reinterpret_cast<const unsigned char *>(sep);
    if (u[0] < 0x80)
        return (u[1] == 0 && u[0] >= 0x20 && u[0] < 0x7F) ? sep[0] : ',';
    if (u[0] == 0xC2 && u[1] == 0xA0 && u[2] == 0)
        return ' ';
    if (u[0] == 0xE2 && u[1] == 0x80 && u[2] != 0 && u[3] == 0) {
        if (u[2] == 0xAF || u[2] == 0x89 || u[2] == 0x88)
            return ' ';
        if (u[2] == 0x99)
            return '\'';
    }
    return ',';
}

} // namespace

void nls_country_from_formats(const char *date_fmt, const char *time_fmt,
                              const char *thousands, CountryInfo *info)
{
    if (!info)
        return;
    *info = CountryInfo{};
    info->country = 1;
    info->codepage = 437;
    info->date_format = 0;
    info->date_separator[0] = '-';
    info->time_separator[0] = ':';
    info->decimal_separator[0] = '.';
    info->data_separator[0] = ',';
    info->thousands_separator[0] = thousands_char(thousands);

    FormatScan d;
    scan_format(date_fmt, false, d, 0);
    if (d.count == 3) {
        info->date_format = d.fields[0] == 'd' ? 1 : d.fields[0] == 'y' ? 2 : 0;
        if (d.separator)
            info->date_separator[0] = d.separator;
    }

    FormatScan t;
    scan_format(time_fmt, true, t, 0);
    if (t.saw_hour) {
        if (!t.twelve_hour)
            info->time_format = CTRY_TIME_24H;
        if (t.count >= 2 && t.separator)
            info->time_separator[0] = t.separator;
    }
}

uint16_t nls_get_ctry_info(uint16_t size, CountryInfo *info)
{
    if (!info)
        return ERROR_NLS_NO_COUNTRY_OR_CODEPAGE;
    size_t n = size < sizeof(CountryInfo) ? size : sizeof(CountryInfo);
    CountryInfo answer{};
    const CountryInfo *injected = nullptr;
    uint16_t rc = 0;
    if (seam_country(&injected)) {
        if (injected)
            answer = *injected;
        else
            rc = ERROR_NLS_NO_COUNTRY_OR_CODEPAGE;
    } else {
        locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        if (!loc) {
            rc = ERROR_NLS_NO_COUNTRY_OR_CODEPAGE;
        } else {
            nls_country_from_formats(nl_langinfo_l(D_FMT, loc), nl_langinfo_l(T_FMT, loc),
                                     nl_langinfo_l(THOUSEP, loc), &answer);
            const char *radix = nl_langinfo_l(RADIXCHAR, loc);
            if (radix && radix[0] && !radix[1] && static_cast<unsigned char>(radix[0]) < 0x80)
                answer.decimal_separator[0] = radix[0];
            freelocale(loc);
        }
    }
    if (rc != 0)
        answer = CountryInfo{};
    std::memcpy(info, &answer, n);
    return rc;
}
