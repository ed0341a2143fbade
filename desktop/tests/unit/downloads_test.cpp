#include <gtest/gtest.h>

#include <initializer_list>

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
    EXPECT_EQ(name.size(), kMaxFileName);
    EXPECT_TRUE(name.ends_with("a.pdf"));
    // "é" is two bytes: the cut never splits one.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "é";
    const std::string cut = clean_download_name(accents);
    EXPECT_LE(cut.size(), kMaxFileName);
    EXPECT_EQ(cut.size() % 2, 0u);
    const std::string numbered = numbered_download_name(name, 12);
    EXPECT_EQ(numbered.size(), kMaxFileName);
    EXPECT_TRUE(numbered.ends_with("a (12).pdf"));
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
