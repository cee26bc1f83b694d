/*
 * Exercises the platform layer through its public calls: CP932 conversion, INI reading and
 * writing, a registry kept in an INI file, named mutexes, caller-window datagrams, shell file
 * operations, fixed-point amounts, dates and delimited text. Most tests build their inputs in a
 * TempDir and read results back with ReadBytes, so they check the bytes on disk. The mutex and
 * shell tests first call SetFolders, because those helpers consult the run and system folders it
 * sets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/amount.h"
#include "platform/caller_window.h"
#include "platform/cp932.h"
#include "platform/dates.h"
#include "platform/error_text.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/shell_files.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using test::WriteCp932;

// ---- CP932 -----------------------------------------------------------------------------------------

TEST(Cp932, CharactersThatOnlyWindowsCodePage932HoldsGetTheirBytes) {
  // Each case pairs UTF-8 text with its expected CP932 bytes, and the loop checks both directions,
  // so a mapping that works only one way fails.
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"～", "\x81\x60"}, {"－", "\x81\x7C"}, {"￥", "\x81\x8F"}, {"①", "\x87\x40"},
      {"㈱", "\x87\x8A"}, {"髙", "\xFB\xFC"}, {"ｷｬﾝｾﾙ", "\xB7\xAC\xDD\xBE\xD9"}, {"A&<", "A&<"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToCp932(c.text), c.bytes) << c.text;
    EXPECT_EQ(FromCp932(c.bytes), c.text) << c.text;
  }
}

TEST(Cp932, TextThatCannotBeHeldIsAClearErrorNotAQuestionMark) {
  try {
    // The emoji has no CP932 form, so ToCp932 must throw, and the message must name the character
    // that could not be held.
    ToCp932("a😀b");
    FAIL() << "no error";
  } catch (const ECodecError& e) {
    EXPECT_NE(std::string(e.what()).find("😀"), std::string::npos);
  }
  // A byte pair that is no valid CP932 sequence must also throw on decoding.
  EXPECT_THROW(FromCp932("\xFF\xFF"), ECodecError);
}

// ---- INI files ---------------------------------------------------------------------------------------

TEST(IniFile, ReadsKeysAsTheWindowsProfileFunctionsDo) {
  TempDir dir;
  // [Zaimu] sets AppTitle twice and [Other] sets it again, one value is padded and one quoted, and
  // integers come in decimal, hex and malformed forms, so each lookup rule below has its own line.
  WriteCp932(dir / "a.ini",
             "; comment\r\n[Zaimu]\r\n  AppTitle =  Corvix財務  \r\nQuoted=\"  spaced  \"\r\nNum=42\r\n"
             "Bad=x1\r\nHex=0x1F\r\nAppTitle=second\r\n[Other]\r\nAppTitle=other\r\n");
  IniFile ini(dir / "a.ini");
  // Section and key names match case-insensitively, surrounding spaces are trimmed, and the first
  // AppTitle in the section wins over the later "second".
  EXPECT_EQ(ini.ReadString("zaimu", "apptitle", "-"), "Corvix財務");
  // The quotes are removed but the spaces inside them are kept.
  EXPECT_EQ(ini.ReadString("ZAIMU", "Quoted", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Zaimu", "Missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("NoSection", "AppTitle", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("Zaimu", "Num", 7), 42);
  // "x1" is no number, so the default 7 comes back; "0x1F" on the next line is read as hex, giving
  // 31.
  EXPECT_EQ(ini.ReadInteger("Zaimu", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Zaimu", "Hex", 7), 31);
  EXPECT_EQ(ini.ReadInteger("Zaimu", "Missing", 120), 120);
  // Names come back as spelled in the file and in file order, not as spelled in the lookups.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Zaimu", "Other"}));

  // A missing file is no error; every read just gives its default.
  IniFile missing(dir / "none.ini");
  EXPECT_FALSE(missing.FileExists());
  EXPECT_EQ(missing.ReadString("A", "B", "x"), "x");
}

TEST(IniFile, SectionTextLeavesOutCommentsAndBlankLines) {
  TempDir dir;
  WriteCp932(dir / "a.ini", "[LOCAL]\r\n   \r\n\t\r\n[SERVER]\r\n; note\r\nHOSTNAME=srv\r\n\r\nUSER=x\r\n");
  IniFile ini(dir / "a.ini");
  // Whitespace-only lines leave the section text blank, yet the header alone makes the section
  // exist.
  EXPECT_TRUE(IsBlank(ini.ReadSectionText("local")));
  EXPECT_TRUE(ini.SectionExists("Local"));
  // Kept lines are joined with "\n", and the CRLF endings, the comment and the blank line are
  // dropped.
  EXPECT_EQ(ini.ReadSectionText("SERVER"), "HOSTNAME=srv\nUSER=x");
  EXPECT_EQ(ini.ReadSectionText("NONE"), "");
}

TEST(IniFile, WritingKeepsEveryOtherLineByteForByte) {
  TempDir dir;
  // A line that is not CP932 text, a comment and an odd spacing must all survive a write.
  std::string original = "[A]\r\nkeep = 1\r\n; comment\r\ngarbage=\xFF\xFE\r\n\r\n[B]\r\nx=1\r\n";
  // WriteBytes, not WriteCp932, so the invalid bytes reach the file untouched.
  WriteBytes(dir / "a.ini", original);
  IniFile ini(dir / "a.ini");
  ini.WriteString("a", "KEEP", "2");      // replaced in place
  ini.WriteString("A", "new", "会社");    // appended to the section, before the blank line
  ini.WriteString("C", "k", "v");          // new section at the end
  // The replaced line takes the caller's key spelling "KEEP" and loses its original spacing. The
  // new key goes after the section's last non-blank line, its value is encoded as CP932, and [C]
  // is added at the end with CRLF endings.
  EXPECT_EQ(ReadBytes(dir / "a.ini"),
            "[A]\r\nKEEP=2\r\n; comment\r\ngarbage=\xFF\xFE\r\nnew=\x89\xEF\x8E\xD0\r\n\r\n[B]\r\nx=1\r\n[C]\r\nk=v\r\n");
  // Writing never decoded the garbage line, but reading it does, and that throws.
  EXPECT_THROW(ini.ReadString("A", "garbage"), ECodecError);

  ini.EraseSection("b");
  ini.DeleteKey("C", "K");
  // A fresh IniFile on the same path shows that the erase and the delete reached the file.
  IniFile again(dir / "a.ini");
  EXPECT_FALSE(again.SectionExists("B"));
  EXPECT_FALSE(again.ValueExists("C", "k"));
  EXPECT_EQ(again.ReadString("A", "new"), "会社");
}

TEST(IniFile, ADirectoryInPlaceOfTheFileIsAnError) {
  TempDir dir;
  // A directory must make the constructor itself throw, unlike a missing file, which reads as
  // empty.
  fs::create_directories(dir / "x.ini");
  EXPECT_THROW(IniFile(dir / "x.ini"), EIniError);
}

// ---- Registry ----------------------------------------------------------------------------------------

// A file that cannot be written is told in Japanese, with the reason the user can act on.
TEST(IniFile, WriteFailuresAreToldInJapanese) {
  test::TempDir dir;
  test::WriteBytes(dir / "file", "x");
  std::filesystem::create_directory(dir / "folder.ini");
  struct Case {
    std::string path, reason;
  } cases[] = {
      {dir / "missing/a.ini", "指定されたフォルダまたはファイルが見つかりません。"},
      {dir / "file/a.ini", "パスの途中にフォルダではないものがあります。"},
  };
  // In one case the parent folder is missing, and in the other the parent is a regular file. The
  // message is the path, then " に書き込めません: ", then the Japanese reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    IniFile ini(c.path);
    try {
      ini.WriteString("S", "K", "値");
      ADD_FAILURE() << "written";
    } catch (const EIniError& e) {
      EXPECT_EQ(std::string(e.what()), c.path + " に書き込めません: " + c.reason);
    }
  }
  try {
    // WriteFileAtomically reports failure as std::system_error, and FileErrorText turns its code
    // into a Japanese reason, here for an existing folder.
    WriteFileAtomically(dir / "folder.ini", "x");
    ADD_FAILURE() << "written";
  } catch (const std::system_error& e) {
    EXPECT_EQ(FileErrorText(e.code()), "同じ名前のフォルダがあります。");
  }
}

// A log is written only into a regular file: the program folder's link of the log's name is followed
// once (the installation's link into the log folder), nothing in the log folder is followed, and
// anything else standing in a log's place is refused and left as it is.
TEST(LogFiles, OnlyRegularFilesTakeLogLines) {
  TempDir dir;
  fs::create_directories(dir / "app");
  fs::create_directories(dir / "log");
  // The program folder's log is a link into the log folder, whose target does not exist yet.
  fs::create_symlink(dir / "log/FB_ERROR.LOG", dir / "app/FB_ERROR.LOG");
  std::string log = dir / "app/FB_ERROR.LOG";
  EXPECT_EQ(LogFileTarget(log), dir / "log/FB_ERROR.LOG");
  // The first append creates the target and the second adds to it, so both lines remain in order.
  AppendToLogFile(log, "one\r\n");
  AppendToLogFile(log, "two\r\n");
  EXPECT_EQ(ReadBytes(dir / "log/FB_ERROR.LOG"), "one\r\ntwo\r\n");
  RewriteLogFile(dir / "log/FB_ERROR.TXT", "first, longer");
  // Rewriting replaces the whole content: the longer first text leaves no tail after "last".
  RewriteLogFile(dir / "log/FB_ERROR.TXT", "last");
  EXPECT_EQ(ReadBytes(dir / "log/FB_ERROR.TXT"), "last");

  WriteBytes(dir / "victim", "root's own");
  fs::remove(dir / "log/FB_ERROR.LOG");
  // Each entry plants something in the log's place: a link to an existing file, a dangling link, a
  // FIFO and a directory.
  const std::function<void()> plant[] = {
      [&] { fs::create_symlink(dir / "victim", dir / "log/FB_ERROR.LOG"); },
      [&] { fs::create_symlink(dir / "missing", dir / "log/FB_ERROR.LOG"); },
      [&] { ASSERT_EQ(::mkfifo((dir / "log/FB_ERROR.LOG").c_str(), 0666), 0); },
      [&] { fs::create_directory(dir / "log/FB_ERROR.LOG"); },
  };
  for (const auto& planted : plant) {
    planted();
    SCOPED_TRACE(fs::symlink_status(dir / "log/FB_ERROR.LOG").type() == fs::file_type::symlink ? "link" : "other");
    // Both calls must throw, and neither may write through the planted entry or create anything.
    EXPECT_THROW(AppendToLogFile(log, "line\r\n"), std::system_error);
    EXPECT_THROW(RewriteLogFile(dir / "log/FB_ERROR.LOG", "line\r\n"), std::system_error);
    // Removed after each case, so the next plant starts from a free name.
    fs::remove(dir / "log/FB_ERROR.LOG");
  }
  // The linked file keeps its bytes, and the dangling link's target was never created.
  EXPECT_EQ(ReadBytes(dir / "victim"), "root's own");
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // Settings are rewritten as regular files only, and a private one is never narrowed through a link.
  fs::create_symlink(dir / "victim", dir / "a.ini");
  ::chmod((dir / "victim").c_str(), 0644);
  // Called on the link; the mode check below shows that the target's 0644, set just before, was
  // not narrowed through it.
  KeepFilePrivate(dir / "a.ini");
  // Writing settings through the link throws and leaves both the target and the link as they were.
  EXPECT_THROW(IniFile(dir / "a.ini").WriteString("S", "K", "v"), EIniError);
  EXPECT_EQ(ReadBytes(dir / "victim"), "root's own");
  EXPECT_EQ(fs::status(dir / "victim").permissions(), fs::perms(0644));
  EXPECT_TRUE(fs::is_symlink(dir / "a.ini"));
}

TEST(Registry, SubkeysAreTheSectionsOneLevelBelowInFileOrder) {
  TempDir dir;
  // Keys are section names. "Other" appears only through the deeper "Other\Deep", and Zaimu10b is
  // written in lower case.
  WriteCp932(dir / "r.ini",
             "[SOFTWARE\\Corvix\\Zaimu10]\r\nVersion=10.1\r\n[SOFTWARE\\Corvix\\Other\\Deep]\r\nx=1\r\n"
             "[software\\corvix\\Zaimu10b]\r\nVersion=10.2\r\n[SOFTWARE\\Elsewhere]\r\n");
  Registry r(dir / "r.ini");
  EXPECT_TRUE(r.KeyExists("SOFTWARE\\Corvix"));
  EXPECT_TRUE(r.KeyExists("Software\\Corvix\\Other"));  // only implied by a deeper key
  // Matching works by whole path components, so "Corv" does not match "Corvix".
  EXPECT_FALSE(r.KeyExists("SOFTWARE\\Corv"));
  // Each direct child is listed once, in order of first appearance, with the spelling from its
  // section name.
  EXPECT_EQ(r.SubKeys("SOFTWARE\\Corvix"), (std::vector<std::string>{"Zaimu10", "Other", "Zaimu10b"}));
  EXPECT_EQ(r.ReadString("SOFTWARE\\CORVIX\\zaimu10B", "version"), "10.2");
  // A missing key reads as an empty string rather than throwing.
  EXPECT_EQ(r.ReadString("SOFTWARE\\Corvix\\None", "Version"), "");
  EXPECT_FALSE(Registry(dir / "missing.ini").KeyExists("SOFTWARE"));
}

// ---- Named mutexes -----------------------------------------------------------------------------------

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lock files live under runDir, so each test gets a fresh run folder inside dir_.
    SpecialFolders f;
    f.runDir = dir_ / "run";
    f.systemDir = "/usr";
    SetFolders(f);
  }
  TempDir dir_;
};

TEST_F(NamedMutexTest, AnotherProcessHoldingTheMutexIsSeenUntilItDies) {
  // The lock is held by a child process, so the checks see another process's hold.
  pid_t child = test::HoldMutexInChild("KARUDEN_RENDO");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(NamedMutex::CanOpen("KARUDEN_RENDO"));
  // While the name is held elsewhere, Create returns nullptr rather than throwing.
  EXPECT_EQ(NamedMutex::Create("KARUDEN_RENDO"), nullptr);
  EXPECT_FALSE(NamedMutex::CanOpen("MIRELA000"));

  test::KillChild(child);  // a crash releases the lock as well
  EXPECT_FALSE(NamedMutex::CanOpen("KARUDEN_RENDO"));
  EXPECT_NE(NamedMutex::Create("KARUDEN_RENDO"), nullptr);
}

TEST_F(NamedMutexTest, ANameCannotReachOutsideTheRunFolder) {
  // A name containing ".." is refused before any lock file appears, which the next line confirms.
  EXPECT_THROW(NamedMutex::Create("../escape"), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir_ / "escape.lock"));
}

// ---- Caller window ----------------------------------------------------------------------------------

TEST(CallerWindow, DatagramsReachTheListenerAndAMissingListenerIsNoError) {
  // The handle is derived from the process ID, so separate test processes use distinct listeners;
  // pid 123456 gives 700000 + 23456 = 723456.
  uint32_t handle = 700000 + static_cast<uint32_t>(getpid() % 100000);
  {
    test::CallerListener listener(handle);
    ASSERT_TRUE(listener.Bound());
    SocketCallerWindow window;
    window.PostMessage(handle, 1025, 7, 0);
    window.Disable(handle);
    // Each call arrives as one text datagram, in call order.
    EXPECT_EQ(listener.Received(), (std::vector<std::string>{"POST 1025 7 0", "DISABLE"}));
  }
  // Once the listener's scope ends, Send reports false.
  EXPECT_FALSE(SocketCallerWindow::Send(handle, "ENABLE"));
  SocketCallerWindow().Enable(handle);  // no listener: nothing happens
}

// ---- Shell file operations ----------------------------------------------------------------------------

TEST(ShellFiles, CopyAndDeleteTreesAndRefuseTheRootAndTheSystemFolder) {
  TempDir dir;
  SpecialFolders f;
  // The protected-path checks below rely on /usr being the system folder.
  f.systemDir = "/usr";
  SetFolders(f);
  WriteBytes(dir / "src/a.txt", "a");
  WriteBytes(dir / "src/sub/b.txt", "b");
  EXPECT_TRUE(ShellCopy(dir / "src", dir / "dst"));
  EXPECT_EQ(ReadBytes(dir / "dst/sub/b.txt"), "b");

  // Each spelling reduces to empty text, blank text, the root or the system folder once repeated
  // slashes, "." and ".." are resolved; for example "/tmp/../usr" becomes "/usr".
  for (const char* p : {"", "  ", "/", "/usr", "/usr/", "/.", "//", "/usr/.", "//usr", "/usr/lib/..", "/tmp/../usr"}) {
    EXPECT_TRUE(IsProtectedPath(p)) << p;
    EXPECT_FALSE(ShellDelete(p, false)) << p;
  }
  EXPECT_TRUE(ShellDelete(dir / "dst", false));
  EXPECT_FALSE(fs::exists(dir / "dst"));
  // Deleting a path that no longer exists returns false.
  EXPECT_FALSE(ShellDelete(dir / "dst", false));  // already gone
}

TEST(ShellFiles, DeletionWithUndoGoesToTheUsersTrash) {
  TempDir dir;
  fs::create_directories(dir / "data/Trash/files");
  fs::create_directories(dir / "data/Trash/info");
  // The trash is found under XDG_DATA_HOME, so pointing that into the temp folder keeps the user's
  // own trash out of the test.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  WriteBytes(dir / "folder/x.txt", "x");
  EXPECT_TRUE(ShellDelete(dir / "folder", true));
  unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(fs::exists(dir / "folder"));
  EXPECT_EQ(ReadBytes(dir / "data/Trash/files/folder/x.txt"), "x");
  // The .trashinfo entry records the original path, which is what lets the item be restored.
  EXPECT_NE(ReadBytes(dir / "data/Trash/info/folder.trashinfo").find("Path=" + (dir / "folder")), std::string::npos);
}

TEST(ShellFiles, UniversalNameOfAPathOnANetworkMount) {
  TempDir dir;
  // The mount table has one mount per line: source, mount point, type, options and two numbers.
  WriteBytes(dir / "mounts",
             "/dev/sda1 / ext4 rw 0 0\nserver:/export /mnt/share nfs4 rw 0 0\n//nas/data /mnt/nas cifs rw 0 0\n");
  // A path under a mount point becomes the mount's source plus the rest of the path.
  EXPECT_EQ(UniversalName("/mnt/share/corvix/data", dir / "mounts"), "server:/export/corvix/data");
  EXPECT_EQ(UniversalName("/mnt/nas/x", dir / "mounts"), "//nas/data/x");
  // "/mnt/shared" shares text with "/mnt/share" but not a whole component, so it stays as given.
  EXPECT_EQ(UniversalName("/mnt/shared/x", dir / "mounts"), "/mnt/shared/x");
  EXPECT_EQ(UniversalName("/home/u/x", dir / "mounts"), "/home/u/x");
}

// ---- Amounts ------------------------------------------------------------------------------------------

TEST(Amount, PictureHashRoundsHalvesAwayFromZeroAndLeavesZeroEmpty) {
  struct Case {
    int64_t raw;
    const char* hash;
    const char* hash0;
  } cases[] = {
      {0, "", "0"},           {4999, "", "0"},          {5000, "1", "1"},       {-5000, "-1", "-1"},
      {-4999, "", "0"},       {12345000, "1235", "1235"}, {-12344999, "-1234", "-1234"},
      {10000, "1", "1"},      {INT64_MAX, "922337203685478", "922337203685478"},
  };
  // Raw units are ten-thousandths. So 5000 is 0.5 and rounds to 1, while 4999 rounds to 0, and
  // 12345000 is 1234.5 and rounds to 1235. INT64_MAX is 922337203685477.5807 and rounds up to
  // ...478. FormatHash leaves a zero result empty, and FormatHash0 prints "0".
  for (const auto& c : cases) {
    EXPECT_EQ(Amount::FromRaw(c.raw).FormatHash(), c.hash) << c.raw;
    EXPECT_EQ(Amount::FromRaw(c.raw).FormatHash0(), c.hash0) << c.raw;
  }
}

TEST(Amount, SumsAreExactAndOverflowIsAnError) {
  Amount a = Amount::FromRaw(1), sum;
  // Ten thousand additions of one raw unit make exactly one yen, with no rounding drift.
  for (int i = 0; i < 10000; ++i) sum += a;
  EXPECT_EQ(sum, Amount::FromYen(1));
  EXPECT_THROW(Amount::FromRaw(INT64_MAX) + a, EAmountOverflow);
  EXPECT_THROW(Amount::FromRaw(INT64_MIN) - a, EAmountOverflow);
  // Negating INT64_MIN has no int64 result.
  EXPECT_THROW(-Amount::FromRaw(INT64_MIN), EAmountOverflow);
  // That many yen times 10000 raw units per yen exceeds INT64_MAX.
  EXPECT_THROW(Amount::FromYen(INT64_MAX / 1000), EAmountOverflow);
}

TEST(Amount, ParsesCurrencyTexts) {
  EXPECT_EQ(Amount::Parse("1234"), Amount::FromYen(1234));
  // Spaces are trimmed, and -12.5 is -125000 raw.
  EXPECT_EQ(Amount::Parse(" -12.5 "), Amount::FromRaw(-125000));
  // Half a raw unit rounds away from zero: to 1 here and to -1 on the next line.
  EXPECT_EQ(Amount::Parse("0.00005"), Amount::FromRaw(1));
  EXPECT_EQ(Amount::Parse("-0.00005"), Amount::FromRaw(-1));
  // Each bad text gives an empty optional rather than an exception, including thousands separators
  // and values beyond int64 range.
  for (const char* bad : {"", "-", "1.2.3", "12a", "1,000", "99999999999999999999"})
    EXPECT_FALSE(Amount::Parse(bad).has_value()) << bad;
  EXPECT_EQ(Amount::FromRaw(-125000).ToString(), "-12.5");
  // Trailing zeros are dropped, but all four places needed for -0.0001 are kept.
  EXPECT_EQ(Amount::FromRaw(-1).ToString(), "-0.0001");
}

// ---- Dates --------------------------------------------------------------------------------------------

TEST(Dates, DateNumbersAndMonthArithmetic) {
  // The default Date is day number 0, which formats as 1899-12-30.
  EXPECT_EQ(Date().Format("yyyy-mm-dd"), "1899-12-30");
  EXPECT_EQ(Date().DateNumber(), 0);
  Date d = *Date::Encode(2024, 4, 1);
  EXPECT_EQ(d.DateNumber(), 45383);
  // The fraction of a day is dropped: 45383.75 gives the same date as 45383.
  EXPECT_EQ(Date::FromDateNumber(45383.75), d);
  EXPECT_EQ(d.Format("yyyymmdd"), "20240401");
  // IncMonth clamps to the target month's last day: 31 January becomes 29 February in 2024 and 28
  // February in 2023, and -13 months from 31 March 2024 gives 28 February 2023.
  EXPECT_EQ(Date::Encode(2024, 1, 31)->IncMonth(1), *Date::Encode(2024, 2, 29));
  EXPECT_EQ(Date::Encode(2023, 1, 31)->IncMonth(1), *Date::Encode(2023, 2, 28));
  EXPECT_EQ(Date::Encode(2024, 3, 31)->IncMonth(-13), *Date::Encode(2023, 2, 28));
  EXPECT_EQ(Date::Encode(2024, 2, 10)->EndOfMonth(), *Date::Encode(2024, 2, 29));
  EXPECT_FALSE(Date::Encode(2023, 2, 29).has_value());
  EXPECT_FALSE(Date::Encode(2024, 13, 1).has_value());
  // 2100 is divisible by 100 but not by 400, so it is no leap year, while 2000 is divisible by 400
  // and is one.
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_TRUE(IsLeapYear(2000));
}

// ---- Text helpers ---------------------------------------------------------------------------------------

TEST(Text, DelimitedItemsTakeSeparatorsAsLineBreaks) {
  struct Case {
    const char* text;
    int n;
    const char* item;
  } cases[] = {
      {"1,2,3,/work/a,b.xml", 4, "/work/a"}, {"1,2,3,/work/a,b.xml", 5, "b.xml"}, {"1,2", 3, ""},
      {"a,,c", 2, ""}, {"a,,c", 3, "c"}, {"", 1, ""}, {"a,b", 0, ""},
  };
  // Items count from 1, so item 4 is "/work/a". An item past the end, an empty item between commas
  // and item 0 all give "".
  for (const auto& c : cases) EXPECT_EQ(GetDelimitedItem(c.text, ',', c.n), c.item) << c.text << " " << c.n;
}

TEST(Text, DelimitedTextSplitsLikeAStringList) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitDelimitedText("10.0.0", '.'), (V{"10", "0", "0"}));
  // Spaces also separate items: "10 .2" gives two items with no empty one between them, and "1
  // 2.3" gives three.
  EXPECT_EQ(SplitDelimitedText("10 .2", '.'), (V{"10", "2"}));
  EXPECT_EQ(SplitDelimitedText("1 2.3", '.'), (V{"1", "2", "3"}));
  // Double quotes keep a separator inside an item.
  EXPECT_EQ(SplitDelimitedText("\"1.2\".3", '.'), (V{"1.2", "3"}));
  // A trailing separator adds one empty item, yet empty text gives no items at all.
  EXPECT_EQ(SplitDelimitedText("10.", '.'), (V{"10", ""}));
  EXPECT_EQ(SplitDelimitedText("", '.'), V{});
}

}  // namespace
}  // namespace rendo
