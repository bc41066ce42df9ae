// The console as the system gives it: the process's standard output.
#pragma once

#include <cstddef>

// Writes every byte to standard output: 1 on success.
int console_write(const char* bytes, std::size_t size);
