#pragma once
// Trimming the blanks that a format names: they differ, the settings file's
// are not the vCard's. (The case of ASCII letters is system/ascii.h's.)

#include <string>
#include <string_view>

// The blanks of the C locale, spelled out so no locale can widen them.
inline constexpr std::string_view c_locale_blanks = " \t\n\r\f\v";

// `text` without the characters of `blanks` at either end.
std::string_view trim(std::string_view text, std::string_view blanks);
