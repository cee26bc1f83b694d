// The Firebird layer against the embedded engine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "db/firebird/fb.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace rendo::fb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ReadBytes;
using test::WriteBytes;

// Exercises the rendo::fb layer: Database connects to or creates a file, Transaction starts and
// ends work on one Database, Query prepares SQL with named :PARAMS on a transaction and reads
// fields by name, TransactionGuard starts a transaction only when it is idle, and Services
// validates files and lists attachments. Embedded makes a fresh database for each test; Server
// runs only when RENDO_TEST_SERVER is set and goes through localhost. A query needs a started
// transaction, and its cursor is lost when the transaction or connection ends. Failures are
// checked by the Status and SqlCode of EFbError. kEmbedded sets SYSDBA and the SJIS_0208 character
// set.
const ConnectParams kEmbedded{"SYSDBA", "", "SJIS_0208", "", false};

class Embedded : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a new file in its own TempDir.
    db_.Create(path_, kEmbedded);
    // SET TERM switches the terminator, so the procedure body, including the comment with a
    // semicolon, stays one statement. COMMIT makes the table visible to the tests' transactions.
    db_.ExecuteScript(R"(
      -- accounts with texts, amounts, dates and a blob
      CREATE TABLE KAMOKU (
        CODE INTEGER NOT NULL PRIMARY KEY,
        NAME VARCHAR(40),
        GRP CHAR(4),
        ZAN NUMERIC(18,4),
        DAY1 DATE,
        MEMO BLOB SUB_TYPE 1,
        BIN BLOB SUB_TYPE 0,
        RATE DOUBLE PRECISION);
      SET TERM ^ ;
      CREATE PROCEDURE DOUBLE_IT (X INTEGER) RETURNS (Y INTEGER) AS
      BEGIN
        Y = X * 2; /* a comment; with a semicolon */
        SUSPEND;
      END^
      SET TERM ; ^
      COMMIT;
    )");
  }

  // t.Db() binds the query to the transaction's database. The name "code" fills :CODE, so
  // parameter names match case-insensitively, and ExecSQL returns the affected rows.
  static void Insert(Transaction& t, int code, const std::string& name) {
    Query q(t.Db(), t);
    q.SetSQL("INSERT INTO KAMOKU (CODE, NAME) VALUES (:CODE, :NAME)");
    q.SetParam("code", int64_t{code});
    q.SetParam("NAME", name);
    EXPECT_EQ(q.ExecSQL(), 1);
  }

  // dir_ must be declared before path_, whose initializer reads it.
  TempDir dir_;
  std::string path_ = dir_ / "ldacc.fdb";
  Database db_;
};

TEST_F(Embedded, NamedParametersAndFieldsByNameRoundTripEveryType) {
  Transaction t(db_, TransactionKind::ReadCommitted);
  t.Start();
  Query insert(db_, t);
  insert.SetSQL(
      "INSERT INTO KAMOKU (CODE, NAME, GRP, ZAN, DAY1, MEMO, BIN, RATE) "
      "VALUES (:CODE, :NAME, :GRP, :ZAN, :DAY1, :MEMO, :BIN, :RATE)");
  // Each parameter name is listed once, in upper case, in order of appearance.
  EXPECT_EQ(insert.ParamNames(), (std::vector<std::string>{"CODE", "NAME", "GRP", "ZAN", "DAY1", "MEMO", "BIN", "RATE"}));
  insert.SetParam("CODE", int64_t{111});
  // Quotes and a colon inside a value stay text; only the SQL is scanned for parameters.
  insert.SetParam("NAME", std::string("①㈱髙～－￥ 'quoted' :notaparam"));
  insert.SetParam("GRP", std::string("1100"));
  insert.SetParam("ZAN", Amount::FromRaw(-12345678));
  insert.SetParam("DAY1", *Date::Encode(2024, 4, 1));
  insert.SetParam("MEMO", std::string("行1\r\n行2"));
  // The length is given because the bytes start with a NUL, which a plain string literal would cut
  // off.
  insert.SetParam("BIN", Bytes{std::string("\x00\xFF\x01", 3)});
  insert.SetParam("RATE", 0.125);
  EXPECT_EQ(insert.ExecSQL(), 1);
  Insert(t, 112, "");
  t.Commit();

  Transaction r(db_, TransactionKind::Snapshot);
  r.Start();
  Query q(db_, r);
  // :LOW appears twice and one SetParam fills both. The colon inside the literal 'a:b' is not
  // taken for a parameter.
  q.SetSQL("SELECT K.*, 'a:b' AS LIT FROM KAMOKU K WHERE CODE >= :LOW AND CODE <= :LOW + 1 ORDER BY CODE");
  q.SetParam("low", int64_t{111});  // one name, two places
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("code").AsInteger(), 111);
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "①㈱髙～－￥ 'quoted' :notaparam");
  EXPECT_EQ(q.FieldByName("GRP").AsString(), "1100");
  EXPECT_EQ(q.FieldByName("ZAN").AsAmount(), Amount::FromRaw(-12345678));
  EXPECT_EQ(q.FieldByName("DAY1").AsDate(), *Date::Encode(2024, 4, 1));
  EXPECT_EQ(q.FieldByName("MEMO").AsString(), "行1\r\n行2");
  EXPECT_EQ(std::get<Bytes>(q.FieldByName("BIN").Raw()).data, std::string("\x00\xFF\x01", 3));
  EXPECT_DOUBLE_EQ(q.FieldByName("RATE").AsDouble(), 0.125);
  EXPECT_EQ(q.FieldByName("LIT").AsString(), "a:b");
  q.Next();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "");
  // An empty string is stored as empty, not NULL.
  EXPECT_FALSE(q.FieldByName("NAME").IsNull());
  EXPECT_TRUE(q.FieldByName("ZAN").IsNull());
  // A NULL numeric reads back as a zero Amount.
  EXPECT_EQ(q.FieldByName("ZAN").AsAmount(), Amount());
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_THROW(q.FieldByName("NOSUCH"), EFbUsage);
  EXPECT_THROW(q.SetParam("NOSUCH", int64_t{1}), EFbUsage);
  Database other;
  // A query on a transaction of another database is refused at construction.
  EXPECT_THROW(Query(other, r), EFbUsage);  // a transaction of another database

  Query proc(db_, r);
  // A selectable procedure is queried in the FROM clause; 21 comes back doubled as 42.
  proc.SetSQL("SELECT Y FROM DOUBLE_IT(:X)");
  proc.SetParam("X", int64_t{21});
  proc.Open();
  EXPECT_EQ(proc.FieldByName("Y").AsInteger(), 42);
}

TEST_F(Embedded, ValuesNeverBecomeSql) {
  Transaction t(db_, TransactionKind::ReadCommitted);
  t.Start();
  // The text is bound as a value. The count of 1 shows the DELETE never ran and the row kept the
  // text as it was.
  Insert(t, 1, "x'); DELETE FROM KAMOKU; --");
  Query q(db_, t);
  q.SetSQL("SELECT COUNT(*) AS N FROM KAMOKU WHERE NAME = :N");
  q.SetParam("N", std::string("x'); DELETE FROM KAMOKU; --"));
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

TEST_F(Embedded, NowaitConflictsFailAtOnce) {
  {
    Transaction t(db_, TransactionKind::ReadCommitted);
    t.Start();
    Insert(t, 1, "a");
    t.Commit();
  }
  // A second connection to the same file, so the two transactions are separate writers.
  Database other;
  other.Connect(path_, kEmbedded);

  // A second writer of the same row.
  Transaction first(db_, TransactionKind::ReadCommitted);
  first.Start();
  Query u1(db_, first);
  u1.SetSQL("UPDATE KAMOKU SET NAME = :N WHERE CODE = 1");
  u1.SetParam("N", std::string("first"));
  u1.ExecSQL();
  Transaction second(other, TransactionKind::ReadCommitted);
  second.Start();
  Query u2(other, second);
  u2.SetSQL("UPDATE KAMOKU SET NAME = :N WHERE CODE = 1");
  u2.SetParam("N", std::string("second"));
  // The update must fail well within two seconds, which shows no wait for the first writer.
  auto began = std::chrono::steady_clock::now();
  try {
    u2.ExecSQL();
    FAIL() << "no conflict";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544336);
    EXPECT_EQ(e.SqlCode, -913);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
  first.Rollback();
  second.Rollback();

  // A table held by a consistency transaction.
  Transaction stable(db_, TransactionKind::Stable);
  stable.Start();
  Query s(db_, stable);
  s.SetSQL("SELECT COUNT(*) AS N FROM KAMOKU");
  s.Open();
  Transaction writer(other, TransactionKind::ReadCommitted);
  writer.Start();
  try {
    Insert(writer, 2, "b");
    FAIL() << "no lock conflict";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544345);
    EXPECT_EQ(e.SqlCode, -901);
  }
}

TEST_F(Embedded, TheGuardFinishesOnlyWhatItStarted) {
  Transaction t(db_, TransactionKind::ReadCommitted);
  {
    // The outer guard finds t idle and starts it, so it owns it. The inner guard finds it active
    // and owns nothing.
    TransactionGuard outer(t);
    EXPECT_TRUE(outer.Started());
    {
      TransactionGuard inner(t);
      EXPECT_FALSE(inner.Started());
      Insert(t, 5, "inner");
      inner.Commit();  // not its transaction: nothing happens
    }
    EXPECT_TRUE(t.Active());
  }  // left without Commit: rolled back
  // Leaving the outer guard uncommitted rolled back the inner insert, so the count below is 0.
  EXPECT_FALSE(t.Active());
  TransactionGuard check(t);
  Query q(db_, t);
  q.SetSQL("SELECT COUNT(*) AS N FROM KAMOKU");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
}

TEST_F(Embedded, HandlesOutlivingTheirTransactionOrConnectionAreLetGo) {
  Transaction t(db_, TransactionKind::ReadCommitted);
  t.Start();
  Insert(t, 1, "a");
  Insert(t, 2, "b");
  Query q(db_, t);
  q.SetSQL("SELECT CODE FROM KAMOKU ORDER BY CODE");
  q.Open();
  // Committing ends the cursor's transaction. Next then fails, but Open on the restarted
  // transaction works again.
  t.Commit();
  t.Start();
  EXPECT_THROW(q.Next(), EFbUsage);  // the cursor's transaction has ended
  q.Open();                          // and the statement is still good
  EXPECT_EQ(q.FieldByName("CODE").AsInteger(), 1);

  db_.Disconnect();  // the transaction and the open cursor go with the connection
  EXPECT_FALSE(t.Active());
  // Commit on a transaction the disconnect already ended is allowed and does nothing.
  EXPECT_NO_THROW(t.Commit());
  db_.Connect(path_, kEmbedded);
  t.Start();
  q.Open();  // prepared again on the new connection
  EXPECT_EQ(q.FieldByName("CODE").AsInteger(), 1);
  db_.Disconnect();
}

// The statements of this attachment whose text starts with the given one, as the engine lists them.
int PreparedOnAttachment(Database& db, const std::string& text) {
  // The monitoring snapshot is taken per transaction. Its own text starts with "SELECT COUNT", so
  // it is never counted under the prefix it searches for.
  Transaction t(db, TransactionKind::ReadCommitted);  // a snapshot of the monitoring tables of its own
  t.Start();
  Query q(db, t);
  q.SetSQL("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
           "AND MON$SQL_TEXT STARTING WITH :TEXT");
  q.SetParam("TEXT", text);
  q.Open();
  int n = q.FieldByName("N").AsInteger();
  q.Close();
  t.Commit();
  return n;
}

// Kept statements: one preparation for queries of the same text one after the other, a statement of
// its own for a query while another of the text is open, none left when a statement of the attachment
// changes the tables or the connection ends.
TEST_F(Embedded, KeptStatementsArePreparedOncePerAttachmentAndNeverShared) {
  // With kept statements on, a query prepared once is reused by later queries of the same text on
  // this attachment.
  db_.KeepPreparedStatements(true);
  const std::string text = "SELECT NAME FROM KAMOKU WHERE CODE=";
  Transaction t(db_, TransactionKind::ReadCommitted);
  t.Start();
  Insert(t, 1, "現金");
  Insert(t, 2, "普通預金");
  auto name = [&](Query& q, int code) {
    q.SetSQL(text + ":CODE");
    q.SetParam("CODE", int64_t{code});
    q.Open();
    return q.FieldByName("NAME").AsString();
  };
  // Each query is destroyed before the next one, so all three share one preparation.
  for (int code : {1, 2, 1}) {
    Query q(db_, t);
    EXPECT_EQ(name(q, code), code == 1 ? "現金" : "普通預金");
  }
  EXPECT_EQ(PreparedOnAttachment(db_, text), 1) << "prepared once, kept";
  {
    // Two cursors open at once need two statements. The first still reads its own row after the
    // second opens.
    Query a(db_, t), b(db_, t);
    EXPECT_EQ(name(a, 1), "現金");
    EXPECT_EQ(name(b, 2), "普通預金");
    EXPECT_EQ(a.FieldByName("NAME").AsString(), "現金") << "the first cursor is its own";
  }
  EXPECT_EQ(PreparedOnAttachment(db_, text), 2);
  t.Commit();
  // Dropping the table succeeds while statements are kept, and it removes them from the
  // attachment.
  db_.ExecuteImmediate("DROP TABLE KAMOKU");  // not held by the kept statements
  EXPECT_EQ(PreparedOnAttachment(db_, text), 0);
  db_.Disconnect();
  // Disconnecting empties the kept list.
  EXPECT_EQ(db_.KeptStatements(), 0u);
}

TEST(EmbeddedFaults, BadFilesAndBadSqlGiveTheirOwnStatusCodes) {
  TempDir dir;
  Database db;
  try {
    db.Connect(dir / "missing.fdb", kEmbedded);
    FAIL();
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544344);
    EXPECT_EQ(e.SqlCode, -902);
  }
  // A file of 'G' bytes and an empty file each fail with some nonzero status and a message; their
  // exact codes are not fixed.
  WriteBytes(dir / "garbage.fdb", std::string(65536, 'G'));
  WriteBytes(dir / "empty.fdb", "");
  for (const char* name : {"garbage.fdb", "empty.fdb"}) {
    try {
      db.Connect(dir / name, kEmbedded);
      FAIL() << name;
    } catch (const EFbError& e) {
      EXPECT_NE(e.Status, 0) << name;
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  // A server that does not answer: the network error, at once.
  try {
    // A loopback address on port 3059 makes the connection go to a server. The test expects it to
    // fail with the network status right away.
    db.Connect("127.0.0.1/3059:" + (dir / "x.fdb"), kEmbedded);
    FAIL();
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544721);
  }
  db.Create(dir / "ok.fdb", kEmbedded);
  try {
    // A misspelled keyword gives the syntax status.
    db.ExecuteImmediate("SELEC 1 FROM RDB$DATABASE");
    FAIL();
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544569);
  }
}

TEST(EmbeddedServices, ValidationFindsAGarbageFileAndPassesASoundOne) {
  TempDir dir;
  {
    Database db;
    db.Create(dir / "sound.fdb", kEmbedded);
  }
  Services services("", kEmbedded);
  EXPECT_NO_THROW(services.Validate(dir / "sound.fdb"));

  // A sound database whose pages are then overwritten in the middle.
  fs::copy_file(dir / "sound.fdb", dir / "damaged.fdb");
  {
    std::string bytes = test::ReadBytes(dir / "damaged.fdb");
    // Bytes from 24576 up to 49152, bounded by the file size, are overwritten with i * 7 truncated
    // to a char.
    for (size_t i = 8192 * 3; i < bytes.size() && i < 8192 * 6; ++i) bytes[i] = static_cast<char>(i * 7);
    WriteBytes(dir / "damaged.fdb", bytes);
  }
  EXPECT_THROW(services.Validate(dir / "damaged.fdb"), EFbError);
  WriteBytes(dir / "garbage.fdb", std::string(65536, 'G'));
  EXPECT_THROW(services.Validate(dir / "garbage.fdb"), EFbError);

  Database open;
  open.Connect(dir / "sound.fdb", kEmbedded);
  // While open holds sound.fdb, the attachment list must name its path.
  auto attached = services.AttachedDatabases();
  EXPECT_NE(std::find(attached.begin(), attached.end(), dir / "sound.fdb"), attached.end());
}

TEST(DatabaseName, TheLocalFormUnlessAServerWithAHostOtherThanLoopback) {
  // Type 0 always gives folder plus file. Type 1 prefixes the host, except the loopback host, and
  // the port form "srv/3051" is kept. The folder's trailing slash is not doubled.
  EXPECT_EQ(DatabaseName(0, "srv", "/data", "ldacc.fdb"), "/data/ldacc.fdb");
  EXPECT_EQ(DatabaseName(1, "srv", "/data", "ldacc.fdb"), "srv:/data/ldacc.fdb");
  EXPECT_EQ(DatabaseName(1, "127.0.0.1", "/data", "ldacc.fdb"), "/data/ldacc.fdb");
  EXPECT_EQ(DatabaseName(1, "srv/3051", "/data/", "ldacc.fdb"), "srv/3051:/data/ldacc.fdb");
}

}  // namespace
}  // namespace rendo::fb

// ---- Through the server on the loopback address ---------------------------------------------------------

namespace rendo::fb {
namespace {

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the variable, every Server test is skipped.
    if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
    // The server runs as its own user: the folder must be its.
    fs::permissions(dir_.Path(), fs::perms::all);
    params_.user = Env("RENDO_DB_USER", "LEDRA");
    params_.password = Env("RENDO_DB_PASSWORD", "tarnel");
    path_ = dir_ / "ldacc.fdb";
  }
  static std::string Env(const char* name, const char* def) {
    const char* v = std::getenv(name);
    // An unset or empty variable falls back to the default.
    return v && *v ? v : def;
  }
  TempDir dir_;
  ConnectParams params_;
  std::string path_;
};

TEST_F(Server, TextsConflictsAndServicesThroughTheServer) {
  Database db;
  // The "localhost:" prefix makes the create go through the server.
  db.Create("localhost:" + path_, params_);
  db.ExecuteScript("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20)); COMMIT;");
  {
    Transaction t(db, TransactionKind::ReadCommitted);
    t.Start();
    Query q(db, t);
    q.SetSQL("INSERT INTO T VALUES (:ID, :NAME)");
    q.SetParam("ID", int64_t{1});
    q.SetParam("NAME", std::string("①㈱髙～"));
    q.ExecSQL();
    t.Commit();
  }
  // "127.0.0.1" gives the local name; it must still go through the server that holds the file.
  Database local;
  ConnectParams viaServer = params_;
  // forceServer makes the local form of the name still attach through the server that holds the
  // file.
  viaServer.forceServer = true;
  local.Connect(DatabaseName(1, "127.0.0.1", dir_.Path(), "ldacc.fdb"), viaServer);
  Transaction r(local, TransactionKind::Snapshot);
  r.Start();
  Query q(local, r);
  q.SetSQL("SELECT NAME FROM T WHERE ID = :ID");
  q.SetParam("ID", int64_t{1});
  q.Open();
  // The text makes the round trip through the server unchanged.
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "①㈱髙～");

  // A second writer of the same row through the server.
  Transaction w1(db, TransactionKind::ReadCommitted), w2(local, TransactionKind::ReadCommitted);
  w1.Start();
  w2.Start();
  Query u1(db, w1), u2(local, w2);
  u1.SetSQL("UPDATE T SET NAME = 'a' WHERE ID = 1");
  u2.SetSQL("UPDATE T SET NAME = 'b' WHERE ID = 1");
  u1.ExecSQL();
  // The second writer's update must fail with the same conflict status as on the embedded engine.
  try {
    u2.ExecSQL();
    FAIL();
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544336);
  }
  w1.Rollback();
  w2.Rollback();
  // A table held by a consistency transaction.
  Transaction stable(db, TransactionKind::Stable);
  stable.Start();
  Query held(db, stable);
  held.SetSQL("SELECT COUNT(*) AS N FROM T");
  held.Open();
  Transaction writer(local, TransactionKind::ReadCommitted);
  writer.Start();
  Query insert(local, writer);
  insert.SetSQL("INSERT INTO T VALUES (2, 'x')");
  try {
    insert.ExecSQL();
    FAIL();
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544345);
  }
  writer.Rollback();
  stable.Rollback();

  // The server lists its attachments to its administrator (scripts/fbserver.sh keeps SYSDBA's password).
  ConnectParams admin = params_;
  admin.user = "SYSDBA";
  // The administrator's password comes from the environment, or else from the file the server
  // script writes.
  admin.password = Env("RENDO_SYSDBA_PASSWORD", "");
  if (admin.password.empty()) admin.password = Trim(ReadBytes("/run/rendo-firebird.sysdba"));
  auto attached = Services("localhost", admin).AttachedDatabases();
  EXPECT_NE(std::find(attached.begin(), attached.end(), path_), attached.end());
  // The clients' user validates the databases it made.
  Services services("localhost", params_);
  // Every attachment is closed before validation.
  r.Rollback();
  local.Disconnect();
  db.Disconnect();
  EXPECT_NO_THROW(services.Validate(path_));
  WriteBytes(dir_ / "garbage.fdb", std::string(65536, 'G'));
  // The server's user must be able to read the garbage file for the validation to reach it.
  fs::permissions(dir_ / "garbage.fdb", fs::perms::all);
  EXPECT_THROW(services.Validate(dir_ / "garbage.fdb"), EFbError);
}

TEST_F(Server, AWrongPasswordAndAnUnknownHostEachHaveTheirCode) {
  Database db;
  ConnectParams wrong = params_;
  wrong.password = "not-the-password";
  try {
    db.Create("localhost:" + path_, wrong);
    FAIL();
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Status, 335544472);  // login failed
  }
  try {
    db.Connect("no-such-host.invalid:" + path_, params_);
    FAIL();
  } catch (const EFbError& e) {
    // An unknown host must fail, and with a status different from a refused login.
    EXPECT_NE(e.Status, 0);
    EXPECT_NE(e.Status, 335544472);
  }
}

}  // namespace
}  // namespace rendo::fb
