#pragma once
// The data folder, the database and the SMS outbox hold every user's data and the texted codes:
// only the account the services run as may read them.
#include <filesystem>

namespace talvo {

// Creates `dir`, and the parents it lacks, the last one with mode 0700. An existing folder is left
// as it is (it may be one the user chose). Throws std::filesystem::filesystem_error.
void create_private_dir(const std::filesystem::path& dir);

// Creates `file` empty with mode 0600 when it is missing; an existing one loses any access of group
// and others. False when neither could be done (the caller's own use of the file will say why).
bool keep_file_private(const std::filesystem::path& file);

}  // namespace talvo
