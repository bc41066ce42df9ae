// Windows only: a file's identity from what the system tells of it.
#pragma once

#include "platform/file.hpp"

#include <windows.h>

// The volume serial and all 128 bits of the file's id (ReFS numbers files
// with all of them; NTFS with the low 64).
file_identity identity_from_id_info(const FILE_ID_INFO& info);
