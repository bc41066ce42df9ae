// A line end as every output file and the console receive it.
#pragma once

#include <string_view>

constexpr std::string_view line_end = "\r\n";
