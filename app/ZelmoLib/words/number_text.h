#pragma once
// Rounding and number text shared by the unit conversions, the tables and the JSON writer.
#include <cstddef>
#include <string>

#include "app_export.h"

namespace zelmo {

// Text of `value` with exactly `decimals` digits after the point, choosing the decimal
// nearest to the double's exact binary value; an exact tie goes away from zero.
ZELMO_CORE_EXPORT std::string fixedText(double value, int decimals);
// `fixedText` always from the exact decimal expansion (some hundred times slower), which
// `fixedText` gives up its short way for where that would not give the same text.
ZELMO_CORE_EXPORT std::string exactFixedText(double value, int decimals);
// 10^0 to 10^18, the powers of ten that 64 bits hold.
inline constexpr unsigned long long kPowersOfTen[] = {1ULL,
                                                      10ULL,
                                                      100ULL,
                                                      1000ULL,
                                                      10000ULL,
                                                      100000ULL,
                                                      1000000ULL,
                                                      10000000ULL,
                                                      100000000ULL,
                                                      1000000000ULL,
                                                      10000000000ULL,
                                                      100000000000ULL,
                                                      1000000000000ULL,
                                                      10000000000000ULL,
                                                      100000000000000ULL,
                                                      1000000000000000ULL,
                                                      10000000000000000ULL,
                                                      100000000000000000ULL,
                                                      1000000000000000000ULL};
// The room `writeFixedText` may fill.
inline constexpr std::size_t kFixedTextRoom = 400;
// `fixedText` of a finite value written at `out` (room for kFixedTextRoom characters) without a
// string made; returns the end of the text, or null where only the exact expansion gives it
// (then `fixedText` is needed).
ZELMO_CORE_EXPORT char* writeFixedText(char* out, double value, int decimals);
// `writeFixedText` of a value whose `shortDecimalDigits` are known: null where they do not give
// the text (more than five decimals, or a tie of the digits that the double's side decides).
ZELMO_CORE_EXPORT char* writeDigitsFixedText(char* out, long long digits, int scale, int decimals);

// The digits and decimals of a value of at most four decimals below 2^33, without its text:
// the fewest decimals whose digits, divided back, give the value itself (86.69: 8669 and 2).
// Below 2^33 a double is finer than 10^-4, so only one number of four decimals rounds to it
// and that is the one its shortest text shows. False where another way is needed.
ZELMO_CORE_EXPORT bool shortDecimalDigits(double value, long long& digits, int& scale);

// `fixedText` read back as a double.
ZELMO_CORE_EXPORT double roundTo(double value, int decimals);

// Shortest round-trip text of a double as JavaScript writes numbers
// (fixed notation for 1e-6 <= |x| < 1e21, exponent form outside), with ".0"
// appended to whole values written in fixed notation. NaN and infinities give "null".
ZELMO_CORE_EXPORT std::string doubleText(double value);
// `doubleText` appended to `out`.
ZELMO_CORE_EXPORT void appendDoubleText(std::string& out, double value);
// The room `writeDoubleText` may fill (the longest text is 25 characters).
inline constexpr std::size_t kDoubleTextRoom = 32;
// `doubleText` written at `out`, which has room for kDoubleTextRoom characters; returns
// the end of the text.
ZELMO_CORE_EXPORT char* writeDoubleText(char* out, double value);

}  // namespace zelmo
