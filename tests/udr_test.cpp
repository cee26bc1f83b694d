// The server plugin's routines, called through the embedded engine as the system database calls them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "db/firebird/fb.h"
#include "tests/test_support.h"

namespace rendo::fb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

// Embedded connection as SYSDBA with the SJIS_0208 character set.
const ConnectParams kEmbedded{"SYSDBA", "", "SJIS_0208", "", false};

class Udr : public ::testing::Test {
 protected:
  void SetUp() override {
    // The DATA folder exists before any routine is called, and the file tests show it is the
    // folder they accept.
    fs::create_directories(root_ / "DATA/0001");
    db_.Create(root_ / "ldaccdef.fdb", kEmbedded);
    // The script declares each routine with its entry point in the rendo_udr module, as the system
    // database would.
    db_.ExecuteScript(R"(
      CREATE FUNCTION RENDO_CHECK_PASSWORD (PASSWORD VARCHAR(64) CHARACTER SET UTF8, SALT VARCHAR(64),
        HASH VARCHAR(128), ITERATIONS INTEGER) RETURNS INTEGER
        EXTERNAL NAME 'rendo_udr!check_password' ENGINE UDR;
      CREATE PROCEDURE FILEOPERATION (MODE VARCHAR(10) CHARACTER SET ASCII,
        FILEPATH1 VARCHAR(1024) CHARACTER SET SJIS_0208, FILEPATH2 VARCHAR(1024) CHARACTER SET SJIS_0208)
        RETURNS (WBOOL INTEGER) EXTERNAL NAME 'rendo_udr!fileoperation' ENGINE UDR;
      CREATE PROCEDURE DIRECTORYTEST (MODE VARCHAR(10) CHARACTER SET ASCII,
        FILEPATH1 VARCHAR(1024) CHARACTER SET SJIS_0208)
        RETURNS (WBOOL INTEGER) EXTERNAL NAME 'rendo_udr!directorytest' ENGINE UDR;
      CREATE PROCEDURE LONGTOSHORTFILENAME (LONGNAME VARCHAR(1024) CHARACTER SET SJIS_0208)
        RETURNS (SHORTNAME VARCHAR(1024) CHARACTER SET SJIS_0208)
        EXTERNAL NAME 'rendo_udr!longtoshortfilename' ENGINE UDR;
      CREATE FUNCTION RENDO_PAUSE (MILLISECONDS INTEGER) RETURNS INTEGER
        EXTERNAL NAME 'rendo_udr!pause' ENGINE UDR;
    )");
  }

  int File(const std::string& mode, const std::string& p1, const std::string& p2 = "") {
    return One("SELECT WBOOL FROM FILEOPERATION(:MODE, :P1, :P2)", {{"MODE", mode}, {"P1", p1}, {"P2", p2}}).AsInteger();
  }
  int Dir(const std::string& mode, const std::string& p1) {
    return One("SELECT WBOOL FROM DIRECTORYTEST(:MODE, :P1)", {{"MODE", mode}, {"P1", p1}}).AsInteger();
  }
  // Each call runs in its own read-committed transaction and expects exactly one row. The first
  // column is read before Next moves past the row.
  Field One(const std::string& sql, const std::vector<std::pair<std::string, Value>>& params) {
    Transaction t(db_, TransactionKind::ReadCommitted);
    t.Start();
    Query q(db_, t);
    q.SetSQL(sql);
    for (const auto& [k, v] : params) q.SetParam(k, v);
    q.Open();
    EXPECT_FALSE(q.Eof());
    Field f = q.FieldByName(q.FieldNames().front());
    q.Next();
    EXPECT_TRUE(q.Eof()) << "one row";
    return f;
  }

  TempDir root_;
  Database db_;
};

// Only the matching password, salt, hash and iteration count give 1. A salt that is not hex
// digits, a hash too short, or zero iterations give 0 rather than an error.
TEST_F(Udr, PasswordCheckFollowsPbkdf2HmacSha256) {
  // PBKDF2-HMAC-SHA256 of "passwd" with salt "salt", one iteration (the published test vector).
  const std::string hash = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
  auto check = [&](const std::string& password, const std::string& salt, const std::string& h, int64_t iterations) {
    return One("SELECT RENDO_CHECK_PASSWORD(:P, :S, :H, :I) AS OK FROM RDB$DATABASE",
               {{"P", password}, {"S", salt}, {"H", h}, {"I", iterations}})
        .AsInteger();
  };
  EXPECT_EQ(check("passwd", "73616c74", hash, 1), 1);
  EXPECT_EQ(check("passwe", "73616c74", hash, 1), 0);
  EXPECT_EQ(check("passwd", "73616c75", hash, 1), 0);
  EXPECT_EQ(check("passwd", "73616c74", hash, 2), 0);
  EXPECT_EQ(check("passwd", "zz", hash, 1), 0);
  EXPECT_EQ(check("passwd", "73616c74", "abc", 1), 0);
  EXPECT_EQ(check("passwd", "73616c74", hash, 0), 0);
}

// Modes match regardless of case. Deleting a missing file returns 0.
TEST_F(Udr, FileOperationsWorkInsideTheDataRoot) {
  std::string data = root_ / "DATA/0001";
  WriteBytes(data + "/ldacc.fdb", "x");
  EXPECT_EQ(File("FExist", data + "/ldacc.fdb"), 1);
  EXPECT_EQ(File("FEXIST", data + "/none.fdb"), 0);
  EXPECT_EQ(File("FCopy", data + "/ldacc.fdb", data + "/copy.fdb"), 1);
  EXPECT_EQ(test::ReadBytes(data + "/copy.fdb"), "x");
  EXPECT_EQ(File("FDEL", data + "/copy.fdb"), 1);
  EXPECT_FALSE(fs::exists(data + "/copy.fdb"));
  EXPECT_EQ(File("FDEL", data + "/copy.fdb"), 0);

  EXPECT_EQ(Dir("DEXIST", data), 1);
  // MKDIR creates the missing folder between as well, and RMDIR removes a folder that is not
  // empty.
  EXPECT_EQ(Dir("MKDIR", root_ / "DATA/0002/sub"), 1);
  EXPECT_TRUE(fs::is_directory(root_ / "DATA/0002/sub"));
  EXPECT_EQ(Dir("RMDIR", root_ / "DATA/0002"), 1);
  EXPECT_FALSE(fs::exists(root_ / "DATA/0002"));
  EXPECT_EQ(Dir("dexist", root_ / "DATA/0002"), 0);
  // Japanese names travel as CP932 and land as UTF-8 names on disk.
  EXPECT_EQ(Dir("MKDIR", root_ / "DATA/髙橋①"), 1);
  EXPECT_TRUE(fs::is_directory(root_ / "DATA/髙橋①"));

  // The short name comes back with the ".." resolved. A missing file gives an empty string.
  EXPECT_EQ(One("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:P)", {{"P", data + "/../0001/ldacc.fdb"}}).AsString(),
            data + "/ldacc.fdb");
  EXPECT_EQ(One("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:P)", {{"P", data + "/none.fdb"}}).AsString(), "");
}

// Refusal is an error, not a 0. A symlink inside DATA that leads out is refused like the path it
// leads to. The root itself and an unknown mode are refused as well. The checks at the end show
// that nothing was read, copied or created outside.
TEST_F(Udr, PathsOutsideTheDataRootAreRefused) {
  TempDir outside;
  WriteBytes(outside / "secret.txt", "s");
  fs::create_symlink(outside.Path(), root_ / "DATA/link");
  for (std::string p : {outside / "secret.txt", root_ / "DATA/../../etc/passwd", root_ / "DATA/link/secret.txt",
                        std::string("/"), std::string("/usr"), std::string("relative/path"), std::string(" ")}) {
    EXPECT_THROW(File("FEXIST", p), EFbError) << p;
    EXPECT_THROW(File("FDEL", p), EFbError) << p;
    EXPECT_THROW(Dir("RMDIR", p), EFbError) << p;
  }
  EXPECT_THROW(File("FCOPY", outside / "secret.txt", root_ / "DATA/0001/stolen.txt"), EFbError);
  EXPECT_THROW(File("FCOPY", root_ / "ldaccdef.fdb", outside / "copy.fdb"), EFbError);
  EXPECT_THROW(Dir("RMDIR", root_.Path()), EFbError);  // the root itself
  EXPECT_THROW(File("FORMAT", root_ / "DATA"), EFbError);
  EXPECT_TRUE(fs::exists(outside / "secret.txt"));
  EXPECT_FALSE(fs::exists(outside / "copy.fdb"));
  EXPECT_FALSE(fs::exists(root_ / "DATA/0001/stolen.txt"));
}

// A data place registered in the database widens the root by its own folder, and only by it.
TEST_F(Udr, DataPlacesAreReachedLikeTheDataRoot) {
  TempDir places;
  fs::create_directories(places / "第2データ領域/0021");
  WriteBytes(places / "第2データ領域/0021/ldacc.fdb", "x");
  WriteBytes(places / "elsewhere.txt", "s");
  std::string place = places / "第2データ領域";
  EXPECT_THROW(File("FEXIST", place + "/0021/ldacc.fdb"), EFbError) << "no data places yet";
  // The table is created only after the first refusal, which shows that an absent table just means
  // no extra places.
  db_.ExecuteImmediate("CREATE TABLE DATAPLACE (DATAPLACEREC INTEGER, ENTTEXT VARCHAR(40), PASNAME VARCHAR(1024))");
  {
    Transaction t(db_, TransactionKind::ReadCommitted);
    t.Start();
    Query q(db_, t);
    q.SetSQL("INSERT INTO DATAPLACE VALUES (1, 'place', :P)");
    q.SetParam("P", place);
    q.ExecSQL();
    // Committed, so the routines' own reads of DATAPLACE see the new place.
    t.Commit();
  }
  EXPECT_EQ(File("FEXIST", place + "/0021/ldacc.fdb"), 1);
  EXPECT_EQ(File("FCOPY", place + "/0021/ldacc.fdb", root_ / "DATA/0001/from-place.fdb"), 1);
  EXPECT_EQ(Dir("MKDIR", place + "/0022"), 1);
  EXPECT_EQ(Dir("RMDIR", place + "/0022"), 1);
  EXPECT_THROW(Dir("RMDIR", place), EFbError) << "the place itself stays";
  EXPECT_THROW(File("FEXIST", places / "elsewhere.txt"), EFbError);
  EXPECT_THROW(File("FEXIST", place + "/../elsewhere.txt"), EFbError);
  EXPECT_TRUE(fs::is_directory(place));
}

// The routine returns the milliseconds it waited. Negative and null waits return 0 at once.
TEST_F(Udr, PauseWaitsWhatIsAskedAndNothingForLess) {
  auto pause = [&](Value ms) { return One("SELECT RENDO_PAUSE(:MS) AS W FROM RDB$DATABASE", {{"MS", ms}}).AsInteger(); };
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(pause(int64_t{300}), 300);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(pause(int64_t{-5}), 0);
  EXPECT_EQ(pause(Value{}), 0);
}

}  // namespace
}  // namespace rendo::fb
