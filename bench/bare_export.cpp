// rendo-bare-export: the least a logged-on export must do, as the yardstick of the whole-process
// benchmark: attach the system database and the data database, run the closing trial balance
// procedure in a snapshot, fetch every row into the message buffer (nothing decoded), detach; with
// --operator also the operator's password check in the system database.
// Straight on the client library's interfaces, without the program's access layer.
#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Firebird;

// Measures the least work of one logged-on export by calling the database client library directly.
// main parses the options and, if asked, attaches the system database to run the operator's
// password check as a query that is then rolled back. It then attaches the data database, runs the
// trial balance procedure in a snapshot transaction and only counts the fetched rows. Every call
// goes through one ThrowStatusWrapper, so any failure arrives as an FbException at the end of
// main, which prints the formatted status and exits with 1. The row count is printed only when the
// exit status stays 0.
constexpr const char* kUsage =
    "usage: rendo-bare-export [--system FILE [--operator CODE]] --data FILE [--tax 0|1]\n"
    "\n"
    "Attaches FILE of --system (when given) and the data database, runs SP_SISANHYO_KESSAN(TAX, -1)\n"
    "in a snapshot transaction, fetches every row without decoding it, commits and detaches. The\n"
    "database user and password come from ISC_USER and ISC_PASSWORD; the connection character set is\n"
    "SJIS_0208 as the program's. Prints the number of rows. --operator checks the password of RENDO_PASSWORD\n"
    "for the operator's login code with LOGONUSERTEST in the system database (its logon record is rolled\n"
    "back), as the logon does.\n";

// Builds a connection parameter block and attaches through the dispatcher. The user and password
// come from the environment and are each added only when their variable is set; the connection
// character set is fixed. The block is disposed once the attach call has returned.
IAttachment* Attach(IMaster* master, ThrowStatusWrapper* st, const std::string& file) {
  IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
  if (const char* user = std::getenv("ISC_USER")) dpb->insertString(st, isc_dpb_user_name, user);
  if (const char* password = std::getenv("ISC_PASSWORD")) dpb->insertString(st, isc_dpb_password, password);
  dpb->insertString(st, isc_dpb_lc_ctype, "SJIS_0208");
  IAttachment* a = master->getDispatcher()->attachDatabase(st, file.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
  dpb->dispose();
  return a;
}

}  // namespace

// Each of the four value options takes the next argument. Any other argument, or a value option
// given last without its value, prints the usage: to stdout with exit 0 for --help, to stderr with
// exit 2 otherwise. Numbers go through strtol unchecked, so a non-numeric --operator becomes 0 and
// turns the password check off.
int main(int argc, char** argv) {
  std::string system, data;
  long tax = 0, op = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--system" || a == "--data" || a == "--tax" || a == "--operator") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--system") system = v;
      else if (a == "--data") data = v;
      else if (a == "--operator") op = std::strtol(v.c_str(), nullptr, 10);
      else tax = std::strtol(v.c_str(), nullptr, 10);
    } else {
      std::fputs(kUsage, a == "--help" ? stdout : stderr);
      return a == "--help" ? 0 : 2;
    }
  }
  // --data is required, and the password check needs the system database to run in.
  if (data.empty() || (op != 0 && system.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  IMaster* master = fb_get_master_interface();
  IStatus* status = master->getStatus();
  ThrowStatusWrapper st(status);
  long rows = 0;
  int exitStatus = 0;
  try {
    IAttachment* sys = system.empty() ? nullptr : Attach(master, &st, system);
    if (sys && op != 0) {
      // SELECT NUM FROM LOGONUSERTEST('rendo-bare-export', 10000, op, 2, password) (the group of the
      // program's logon): prepared and fetched in one transaction, rolled back.
      const char* password = std::getenv("RENDO_PASSWORD");
      // The operator code is written into the statement text as a number, while the password is
      // sent as a parameter.
      std::string sql = "SELECT NUM FROM LOGONUSERTEST('rendo-bare-export', 10000, " + std::to_string(op) + ", 2, ?)";
      ITransaction* t = sys->startTransaction(&st, 0, nullptr);
      IMetadataBuilder* b = master->getMetadataBuilder(&st, 1);
      std::string pw = password ? password : "";
      // The single parameter is a VARYING of 64 bytes with character set id 0; its buffer holds a
      // 2-byte length followed by the bytes.
      b->setType(&st, 0, SQL_VARYING);
      b->setLength(&st, 0, 64);
      b->setCharSet(&st, 0, 0);
      IMessageMetadata* in = b->getMetadata(&st);
      b->release();
      std::vector<unsigned char> inBuffer(in->getMessageLength(&st), 0);
      // A password longer than 64 bytes is cut to 64: a 70-byte one stores length 64 and its first
      // 64 bytes. An unset variable sends an empty string.
      uint16_t len = static_cast<uint16_t>(std::min<size_t>(pw.size(), 64));
      std::memcpy(inBuffer.data() + in->getOffset(&st, 0), &len, 2);
      std::memcpy(inBuffer.data() + in->getOffset(&st, 0) + 2, pw.data(), len);
      // No output format is passed, so the rows arrive in the statement's own format and are read
      // back through the cursor's metadata.
      IResultSet* rs = sys->openCursor(&st, t, 0, sql.c_str(), 3, in, inBuffer.data(), nullptr, nullptr, 0);
      IMessageMetadata* out = rs->getMetadata(&st);
      std::vector<unsigned char> outBuffer(out->getMessageLength(&st));
      int32_t num = -1;
      // Every row is read and the last non-null NUM wins; with no rows, or only nulls, num stays
      // -1.
      while (rs->fetchNext(&st, outBuffer.data()) == IStatus::RESULT_OK) {
        short isNull = 0;
        std::memcpy(&isNull, outBuffer.data() + out->getNullOffset(&st, 0), 2);
        if (!isNull) std::memcpy(&num, outBuffer.data() + out->getOffset(&st, 0), 4);
      }
      // Only 0 and 1 count as a logon. Any other answer sets exit status 1, yet the export below
      // still runs.
      if (num != 0 && num != 1) {
        std::fprintf(stderr, "the password check answered %d, not a logon\n", num);
        exitStatus = 1;
      }
      rs->close(&st);
      out->release();
      in->release();
      // Rolling back discards the logon record that the check wrote.
      t->rollback(&st);
    }
    IAttachment* dat = Attach(master, &st, data);
    IXpbBuilder* tpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    // Concurrency gives the snapshot isolation; nowait makes a lock conflict fail at once instead
    // of waiting.
    tpb->insertTag(&st, isc_tpb_concurrency);
    tpb->insertTag(&st, isc_tpb_nowait);
    ITransaction* tra = dat->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();

    // Prefetching the metadata at prepare lets getOutputMetadata answer without another call to
    // the server.
    IStatement* stmt = dat->prepare(&st, tra, 0, "SELECT * FROM SP_SISANHYO_KESSAN(?, ?)", 3, IStatement::PREPARE_PREFETCH_METADATA);
    // Both parameters as 64-bit integers.
    IMetadataBuilder* builder = master->getMetadataBuilder(&st, 2);
    for (unsigned i = 0; i < 2; ++i) {
      builder->setType(&st, i, SQL_INT64);
      builder->setLength(&st, i, 8);
      builder->setScale(&st, i, 0);
    }
    IMessageMetadata* in = builder->getMetadata(&st);
    builder->release();
    std::vector<unsigned char> inBuffer(in->getMessageLength(&st), 0);
    // The first parameter is --tax as given; the second is always -1.
    int64_t values[2] = {tax, -1};
    for (unsigned i = 0; i < 2; ++i) std::memcpy(inBuffer.data() + in->getOffset(&st, i), &values[i], 8);

    IMessageMetadata* out = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> outBuffer(out->getMessageLength(&st));
    // Rows are fetched into the buffer and counted, never decoded.
    IResultSet* rs = stmt->openCursor(&st, tra, in, inBuffer.data(), out, 0);
    while (rs->fetchNext(&st, outBuffer.data()) == IStatus::RESULT_OK) ++rows;
    rs->close(&st);
    out->release();
    in->release();
    // Cursor, metadata and statement are released before the commit, and the data database is
    // detached before the system one.
    stmt->free(&st);
    tra->commit(&st);
    dat->detach(&st);
    if (sys) sys->detach(&st);
  } catch (const FbException& e) {
    char text[1024];
    // The status is formatted into a fixed 1024-byte buffer, so a longer message is cut.
    master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    std::fprintf(stderr, "%s\n", text);
    exitStatus = 1;
  }
  status->dispose();
  if (exitStatus == 0) std::printf("%ld rows\n", rows);
  return exitStatus;
}
