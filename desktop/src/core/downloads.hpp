#pragma once
// Where a download of the page is saved: the name it gets and the notice the window shows.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

// The longest file name the usual file systems take, in bytes.
inline constexpr std::size_t kMaxFileName = 255;

// The folder downloads are saved in: the user's configured download folder (XDG_DOWNLOAD_DIR, as the
// platform reads it; empty when none), unless it is missing, not absolute or the home folder itself, in
// which case "<home>/Downloads", as desktop browsers do. The caller creates it when it does not exist.
std::string download_folder(std::string_view configured, std::string_view home);

// The suggested name as a plain file name: path separators become "_", leading dots and spaces
// go, control characters are dropped, and an over-long name is cut before its extension on a
// character boundary. Nothing left gives "download".
std::string clean_download_name(std::string_view suggested);

// The n-th free name to try: n = 0 is the name itself, then "report (1).pdf", "report (2).pdf";
// a name without an extension gets the number at its end.
std::string numbered_download_name(std::string_view name, unsigned n);

enum class DownloadOutcome { Saved, Failed };

// The notice shown in the window (`folder`: the folder's own name), in French when the user's
// language is French, else in English.
std::string download_notice_text(std::string_view language, DownloadOutcome outcome, std::string_view name,
                                 std::string_view folder);

// The language of the window's own notices: the one the page says its texts are in (the page's
// `lang`), else the system's.
std::string notice_language(std::string_view page, std::string_view system);

}  // namespace orvel
