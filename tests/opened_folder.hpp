// A scratch folder opened as the program opens a directory part.
#pragma once

#include "platform/file.hpp"

#include <filesystem>

inline folder opened_folder(const std::filesystem::path& path)
{
    folder in;
    folder_open(path.string() + "/", names_are::found, in);
    return in;
}
