#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/downloads.hpp"

namespace orvel {
namespace {

TEST(Downloads, FolderIsTheConfiguredOneElseDownloadsInTheHomeFolder) {
    struct Case {
        const char* configured;
        const char* home;
        const char* folder;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"/home/ana/T\u00E9l\u00E9chargements", "/home/ana", "/home/ana/T\u00E9l\u00E9chargements"},
             {"/data/incoming/", "/home/ana", "/data/incoming"},
             // None configured, or the user's folder turned off (set to the home folder itself).
             {"", "/home/ana", "/home/ana/Downloads"},
             {"/home/ana", "/home/ana", "/home/ana/Downloads"},
             {"/home/ana/", "/home/ana", "/home/ana/Downloads"},
             {"/home/ana", "/home/ana/", "/home/ana/Downloads"},
             // Not an absolute path: not a folder the shell can trust.
             {"Downloads", "/home/ana", "/home/ana/Downloads"},
             {"", "/", "/Downloads"},
         })
        EXPECT_EQ(download_folder(c.configured, c.home), c.folder) << c.configured << " in " << c.home;
}

TEST(Downloads, SuggestedNamesBecomePlainFileNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"report.pdf", "report.pdf"},
        {"Compte rendu été.pdf", "Compte rendu été.pdf"},
        {"../../.bashrc", "_.._.bashrc"},
        {"/etc/passwd", "_etc_passwd"},
        {"..\\..\\boot.ini", "_.._boot.ini"},
        {".hidden", "hidden"},
        {"...", "download"},
        {"", "download"},
        {" . .", "download"},
        {"a\nb\tc\x7F.txt", "abc.txt"},
        {"  name.txt  ", "name.txt"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(clean_download_name(in), out) << in;
}

TEST(Downloads, OverLongNamesKeepTheirExtensionAndWholeCharacters) {
    const std::string name = clean_download_name(std::string(300, 'a') + ".pdf");
    // The engine's partial file "<name>.wkdownload" must fit as well.
    EXPECT_EQ(name.size(), kMaxDownloadName);
    EXPECT_EQ(name.size() + std::string(kPartialSuffix).size(), kMaxFileName);
    EXPECT_TRUE(name.ends_with("a.pdf"));
    // "é" is two bytes: the cut never splits one.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "é";
    const std::string cut = clean_download_name(accents);
    EXPECT_LE(cut.size(), kMaxDownloadName);
    EXPECT_EQ(cut.size() % 2, 0u);
    const std::string numbered = numbered_download_name(name, 12);
    EXPECT_LE(numbered.size(), kMaxFileName);
    EXPECT_TRUE(numbered.ends_with("a (12).pdf"));
    // Names just under the old limit were cut too little for the engine's suffix.
    for (std::size_t size : {244u, 245u, 250u, 255u}) {
        const std::string fitted = clean_download_name(std::string(size - 4, 'b') + ".txt");
        EXPECT_LE(fitted.size() + kPartialSuffix.size(), kMaxFileName) << size;
        EXPECT_TRUE(fitted.ends_with(".txt")) << size;
    }
}

namespace fs = std::filesystem;

struct DownloadFolder {
    std::string path;
    DownloadFolder() {
        std::string t = (fs::temp_directory_path() / "orvel-downloads-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~DownloadFolder() { fs::remove_all(path); }
    std::string at(const std::string& name) const { return path + "/" + name; }
};

std::string staged_file(const std::string& staging, const std::string& name, const std::string& text) {
    const std::string file = staging + "/" + name;
    std::ofstream(file) << text;
    return file;
}

std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Downloads, StagingFoldersArePrivateAndEachOneNew) {
    DownloadFolder folder;
    auto a = StagingFolder::make(folder.path);
    auto b = StagingFolder::make(folder.path);
    ASSERT_TRUE(a && b);
    const std::string path = a->path();
    EXPECT_NE(path, b->path());
    EXPECT_TRUE(std::string_view(fs::path(path).filename().string()).starts_with(kStagingPrefix));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
    // The engine's partial file and the finished one both go with it.
    staged_file(path, "report.pdf.wkdownload", "partial");
    staged_file(path, "report.pdf", "whole");
    a.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(StagingFolder::make(folder.at("missing")).has_value());
}

TEST(Downloads, TheFinishedFileNeverReplacesNorWritesThroughWhatIsThere) {
    DownloadFolder folder;
    DownloadFolder elsewhere;
    const std::string victim = elsewhere.at("victim.txt");
    std::ofstream(victim) << "the user's own file";
    // A link to a file of the user's, a dangling link and a plain file, each at a name the download wants.
    fs::create_symlink(victim, folder.at("report.pdf"));
    fs::create_symlink(elsewhere.at("created-by-the-download"), folder.at("report (1).pdf"));
    std::ofstream(folder.at("report (2).pdf")) << "older";
    const auto staging = StagingFolder::make(folder.path);
    ASSERT_TRUE(staging);
    const Placed placed =
        place_download(staged_file(staging->path(), "report.pdf", "new bytes"), folder.path, "report.pdf");
    ASSERT_TRUE(placed.ok) << placed.error;
    EXPECT_EQ(placed.name, "report (3).pdf");
    EXPECT_EQ(read(folder.at("report (3).pdf")), "new bytes");
    EXPECT_EQ(read(victim), "the user's own file");
    EXPECT_FALSE(fs::exists(elsewhere.at("created-by-the-download")));
    EXPECT_EQ(read(folder.at("report (2).pdf")), "older");
    EXPECT_TRUE(fs::is_symlink(folder.at("report.pdf")));
}

TEST(Downloads, ALongNamePlacesWholeAndAMissingFolderIsAnError) {
    DownloadFolder folder;
    const std::string name = clean_download_name(std::string(300, 'n') + ".pdf");
    const auto staging = StagingFolder::make(folder.path);
    ASSERT_TRUE(staging);
    // The engine's partial file at the longest name it can get.
    const std::string staged = staged_file(staging->path(), name + std::string(kPartialSuffix), "bytes");
    fs::rename(staged, staging->path() + "/" + name);
    std::ofstream(folder.at(name)) << "taken";
    const Placed placed = place_download(staging->path() + "/" + name, folder.path, name);
    ASSERT_TRUE(placed.ok) << placed.error;
    EXPECT_LE(placed.name.size(), kMaxFileName);
    EXPECT_TRUE(placed.name.ends_with(" (1).pdf")) << placed.name;
    EXPECT_EQ(read(folder.at(placed.name)), "bytes");
    const Placed lost = place_download(staging->path() + "/gone.pdf", folder.at("missing"), "gone.pdf");
    EXPECT_FALSE(lost.ok);
    EXPECT_NE(lost.error.find("missing"), std::string::npos) << lost.error;
}

// A staging folder as a save of a run that was killed left it: the whole file, and the lock file nobody holds.
std::string left_by_a_killed_save(const DownloadFolder& folder, const std::string& name) {
    const std::string path = folder.at(name);
    fs::create_directory(path);
    staged_file(path, "report.pdf.wkdownload", std::string(4096, 'x'));
    staged_file(path, ".lock", "");
    return path;
}

TEST(Downloads, TheStartRemovesOnlyTheUsersOwnStagingFoldersThatNoSaveHolds) {
    DownloadFolder folder;
    DownloadFolder elsewhere;
    const std::string stale = left_by_a_killed_save(folder, ".orvel-download-k1ll3d");
    // A save killed between making its folder and taking its lock.
    const std::string unlocked = folder.at(".orvel-download-n0l0ck");
    fs::create_directory(unlocked);
    // A running save, of another window on another profile, holds its folder.
    auto live = StagingFolder::make(folder.path);
    ASSERT_TRUE(live);
    staged_file(live->path(), "notes.pdf.wkdownload", "still coming");
    // A link at a staging name, to a folder of the user's that looks like one.
    const std::string target = left_by_a_killed_save(elsewhere, ".orvel-download-target");
    fs::create_directory_symlink(target, folder.at(".orvel-download-l1nk3d"));
    // Neither a staging folder nor a folder at all.
    std::ofstream(folder.at(".orvel-download-afile")) << "a file";
    std::ofstream(folder.at("report.pdf")) << "the user's own";
    fs::create_directory(folder.at(".orvel-other"));

    std::vector<std::string> removed = remove_stale_staging_folders(folder.path, ::getuid());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{stale, unlocked}));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(unlocked));
    EXPECT_EQ(read(live->path() + "/notes.pdf.wkdownload"), "still coming");
    EXPECT_TRUE(fs::is_symlink(folder.at(".orvel-download-l1nk3d")));
    EXPECT_EQ(read(target + "/report.pdf.wkdownload"), std::string(4096, 'x'));
    EXPECT_EQ(read(folder.at(".orvel-download-afile")), "a file");
    EXPECT_EQ(read(folder.at("report.pdf")), "the user's own");
    EXPECT_TRUE(fs::is_directory(folder.at(".orvel-other")));
    // Once the save ends, its folder goes with it, and nothing is left to clean.
    const std::string live_path = live->path();
    live.reset();
    EXPECT_FALSE(fs::exists(live_path));
    EXPECT_EQ(remove_stale_staging_folders(folder.path, ::getuid()), std::vector<std::string>{});
    EXPECT_EQ(remove_stale_staging_folders(folder.at("missing"), ::getuid()), std::vector<std::string>{});
}

// True when someone holds the lock of the staging folder at `path`.
bool held(const std::string& path) {
    const int lock = ::open((path + "/.lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) return false;
    const bool taken = ::flock(lock, LOCK_EX | LOCK_NB) != 0;
    ::close(lock);
    return taken;
}

TEST(Downloads, AStagingFolderTakesItsNameOnlyOnceItIsHeld) {
    DownloadFolder folder;
    int steps = 0;
    std::vector<std::string> unheld, removed;
    // Another start cleans the download folder at each step of the making.
    auto made = StagingFolder::make(folder.path, [&] {
        ++steps;
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            const std::string name = entry.path().filename().string();
            if (std::string_view(name).starts_with(kStagingPrefix) && !held(entry.path().string())) unheld.push_back(name);
        }
        for (std::string& gone : remove_stale_staging_folders(folder.path, ::getuid())) removed.push_back(std::move(gone));
    });
    ASSERT_TRUE(made);
    EXPECT_GE(steps, 4);
    EXPECT_EQ(unheld, std::vector<std::string>{});
    EXPECT_EQ(removed, std::vector<std::string>{});
    EXPECT_TRUE(held(made->path()));
    EXPECT_EQ(fs::status(made->path()).permissions(), fs::perms::owner_all);
    // Nothing is left under the name it was made with.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path)) names.push_back(entry.path().string());
    EXPECT_EQ(names, std::vector<std::string>{made->path()});
}

TEST(Downloads, AStagingFolderOfAnotherAccountIsLeftAlone) {
    DownloadFolder folder;
    const std::string theirs = left_by_a_killed_save(folder, ".orvel-download-th31rs");
    // The owner is what the folder's own status says; another account's is played by asking for another owner.
    EXPECT_EQ(remove_stale_staging_folders(folder.path, ::getuid() + 1), std::vector<std::string>{});
    EXPECT_EQ(read(theirs + "/report.pdf.wkdownload"), std::string(4096, 'x'));
    if (::getuid() != 0) GTEST_SKIP() << "a folder truly of another account needs root to be made";
    fs::permissions(folder.path, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(remove_stale_staging_folders(folder.path, ::getuid()), std::vector<std::string>{});
    EXPECT_EQ(read(theirs + "/report.pdf.wkdownload"), std::string(4096, 'x'));
}

TEST(Downloads, NumberedNamesGoBeforeTheExtension) {
    struct Case {
        std::string name;
        unsigned n;
        std::string out;
    };
    const std::vector<Case> cases{
        {"report.pdf", 0, "report.pdf"},
        {"report.pdf", 1, "report (1).pdf"},
        {"report.pdf", 2, "report (2).pdf"},
        {"archive.tar.gz", 1, "archive.tar (1).gz"},
        {"README", 3, "README (3)"},
        {"v1.2 notes.txt", 1, "v1.2 notes (1).txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(numbered_download_name(c.name, c.n), c.out) << c.name << " " << c.n;
}

TEST(Downloads, NoticeTexts) {
    EXPECT_EQ(download_notice_text("en-US", DownloadOutcome::Saved, "a.pdf", "Downloads"),
              "\u201Ca.pdf\u201D saved in Downloads");
    EXPECT_EQ(download_notice_text("fr-FR", DownloadOutcome::Saved, "a.pdf", "T\u00E9l\u00E9chargements"),
              "\u201Ca.pdf\u201D enregistr\u00E9 dans T\u00E9l\u00E9chargements");
    EXPECT_EQ(download_notice_text("en", DownloadOutcome::Failed, "a.pdf", "Downloads"),
              "Download of \u201Ca.pdf\u201D failed");
    EXPECT_EQ(download_notice_text("fr", DownloadOutcome::Failed, "a.pdf", "x"),
              "Le t\u00E9l\u00E9chargement de \u201Ca.pdf\u201D a \u00E9chou\u00E9");
}

TEST(Downloads, NoticeLanguageIsThePagesWhenItSaysOne) {
    EXPECT_EQ(notice_language("fr", "en_US.UTF-8"), "fr");
    EXPECT_EQ(notice_language("en", "fr_FR.UTF-8"), "en");
    EXPECT_EQ(notice_language("", "fr_FR.UTF-8"), "fr_FR.UTF-8");
    EXPECT_EQ(notice_language("  ", "en"), "en");
    EXPECT_EQ(download_notice_text(notice_language("fr", "en_US.UTF-8"), DownloadOutcome::Saved, "a.pdf", "x"),
              "\u201Ca.pdf\u201D enregistr\u00E9 dans x");
}

}  // namespace
}  // namespace orvel
