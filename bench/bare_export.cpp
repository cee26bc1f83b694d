// rendo-bare-export: the least a logged-on export must do, as the yardstick of the whole-process
// benchmark: attach the system database and the data database, run the closing trial balance
// procedure in a snapshot, fetch every row into the message buffer (nothing decoded), detach.
// Straight on the client library's interfaces, without the program's access layer.
#include <firebird/Interface.h>
#include <ibase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Firebird;

constexpr const char* kUsage =
    "usage: rendo-bare-export [--system FILE] --data FILE [--tax 0|1]\n"
    "\n"
    "Attaches FILE of --system (when given) and the data database, runs SP_SISANHYO_KESSAN(TAX, -1)\n"
    "in a snapshot transaction, fetches every row without decoding it, commits and detaches. The\n"
    "database user and password come from ISC_USER and ISC_PASSWORD; the connection character set is\n"
    "SJIS_0208 as the program's. Prints the number of rows.\n";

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

int main(int argc, char** argv) {
  std::string system, data;
  long tax = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--system" || a == "--data" || a == "--tax") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--system") system = v;
      else if (a == "--data") data = v;
      else tax = std::strtol(v.c_str(), nullptr, 10);
    } else {
      std::fputs(kUsage, a == "--help" ? stdout : stderr);
      return a == "--help" ? 0 : 2;
    }
  }
  if (data.empty()) {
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
    IAttachment* dat = Attach(master, &st, data);
    IXpbBuilder* tpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&st, isc_tpb_concurrency);
    tpb->insertTag(&st, isc_tpb_nowait);
    ITransaction* tra = dat->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();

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
    int64_t values[2] = {tax, -1};
    for (unsigned i = 0; i < 2; ++i) std::memcpy(inBuffer.data() + in->getOffset(&st, i), &values[i], 8);

    IMessageMetadata* out = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> outBuffer(out->getMessageLength(&st));
    IResultSet* rs = stmt->openCursor(&st, tra, in, inBuffer.data(), out, 0);
    while (rs->fetchNext(&st, outBuffer.data()) == IStatus::RESULT_OK) ++rows;
    rs->close(&st);
    out->release();
    in->release();
    stmt->free(&st);
    tra->commit(&st);
    dat->detach(&st);
    if (sys) sys->detach(&st);
  } catch (const FbException& e) {
    char text[1024];
    master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    std::fprintf(stderr, "%s\n", text);
    exitStatus = 1;
  }
  status->dispose();
  if (exitStatus == 0) std::printf("%ld rows\n", rows);
  return exitStatus;
}
