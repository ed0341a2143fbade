#pragma once
// Where a download of the page is saved: the name it gets and the notice the window shows.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace orvel {

// The longest file name the usual file systems take, in bytes.
inline constexpr std::size_t kMaxFileName = 255;
// The engine writes a download to "<name>.wkdownload" first: a name it is given must leave room for that.
inline constexpr std::string_view kPartialSuffix = ".wkdownload";
inline constexpr std::size_t kMaxDownloadName = kMaxFileName - kPartialSuffix.size();

// The folder downloads are saved in: the user's configured download folder (XDG_DOWNLOAD_DIR, as the
// platform reads it; empty when none), unless it is missing, not absolute or the home folder itself, in
// which case "<home>/Downloads", as desktop browsers do. The caller creates it when it does not exist.
std::string download_folder(std::string_view configured, std::string_view home);

// The suggested name as a plain file name: path separators become "_", leading dots and spaces
// go, control characters are dropped, and an over-long name is cut before its extension on a
// character boundary to kMaxDownloadName bytes. Nothing left gives "download".
std::string clean_download_name(std::string_view suggested);

// The n-th free name to try: n = 0 is the name itself, then "report (1).pdf", "report (2).pdf";
// a name without an extension gets the number at its end.
std::string numbered_download_name(std::string_view name, unsigned n);

// A folder of its own for one download inside `folder` (0700, named at random), where nobody else can plant a
// link for the engine to write through. It is held, by an flock on a file inside it, for as long as this object
// lives, so that the cleaning at another start never takes a live one; the object removes it when it goes.
class StagingFolder {
public:
    // nullopt when it cannot be made. It takes its staging name only once it is held; `after_each_step` runs
    // after each step of the making, where another start's cleaning may come.
    static std::optional<StagingFolder> make(const std::string& folder,
                                             const std::function<void()>& after_each_step = {});
    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    ~StagingFolder();
    const std::string& path() const { return path_; }

private:
    StagingFolder(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
    void release();
    std::string path_;
    int lock_ = -1;
};

// The name every staging folder starts with.
inline constexpr std::string_view kStagingPrefix = ".orvel-download-";

// The staging folders in `folder` that an earlier run left behind (killed while it saved): those of the
// `owner` account that no running save holds are removed, with what is in them. Links and folders of other
// accounts are left alone. Returns the paths removed.
std::vector<std::string> remove_stale_staging_folders(const std::string& folder, uid_t owner);

// Moves the finished file into `folder` under `name`, or "name (1)" and on while a name is taken (by
// anything, a dangling link included): nothing there is ever replaced or written through. Returns the
// name it got, or the error text.
struct Placed {
    bool ok = false;
    std::string name;   // when ok
    std::string error;  // otherwise
};
Placed place_download(const std::string& staged_file, const std::string& folder, std::string_view name);

enum class DownloadOutcome { Saved, Failed };

// The notice shown in the window (`folder`: the folder's own name), in French when the user's
// language is French, else in English.
std::string download_notice_text(std::string_view language, DownloadOutcome outcome, std::string_view name,
                                 std::string_view folder);

// The language of the window's own notices: the one the page says its texts are in (the page's
// `lang`), else the system's.
std::string notice_language(std::string_view page, std::string_view system);

}  // namespace orvel
