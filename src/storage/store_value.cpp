// Stored values are loosely typed, as they were on the phone: the app reads a flag or a
// count from whatever was stored and expects the phone runtime's conversions.

#include "platform/platform.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <locale.h>

namespace su {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// sign? (digits ("." digits?)? | "." digits) (("e"|"E") sign? digits)?
bool isDecimalNumber(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == s.size();
}

// Stored text is read the same way whatever locale the desktop runs in.
double parseInCLocale(const std::string& text)
{
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return ::strtod_l(text.c_str(), nullptr, cLocale);
}

double stringToNumber(std::string_view raw)
{
    const std::string_view s = trimmed(raw);
    if (s.empty()) {
        return 0.0;
    }
    // The phone runtime also reads its own spelling of infinity back.
    if (s == "Infinity" || s == "+Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (s == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    if (!isDecimalNumber(s)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return parseInCLocale(std::string(s));
}

} // namespace

bool storeTruthy(const std::optional<StoreValue>& v)
{
    if (!v) {
        return false;
    }
    if (const bool* b = std::get_if<bool>(&*v)) {
        return *b;
    }
    if (const double* d = std::get_if<double>(&*v)) {
        return *d != 0.0 && !std::isnan(*d);
    }
    return !std::get<std::string>(*v).empty();
}

double storeToNumber(const StoreValue& v)
{
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b ? 1.0 : 0.0;
    }
    if (const double* d = std::get_if<double>(&v)) {
        return *d;
    }
    return stringToNumber(std::get<std::string>(v));
}

std::int32_t storeToInt(const std::optional<StoreValue>& v)
{
    if (!v) {
        return 0;
    }
    const double d = storeToNumber(*v);
    if (!std::isfinite(d)) {
        return 0;
    }
    constexpr double kTwo32 = 4294967296.0;
    double wrapped = std::fmod(std::trunc(d), kTwo32);
    if (wrapped < 0) {
        wrapped += kTwo32;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

} // namespace su
