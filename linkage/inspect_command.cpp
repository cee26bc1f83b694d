/*
 * Drives the command line. RunInspect reads the arguments, reads exactly one file through
 * ReadCommandFile, and passes its bytes to InspectLinkage. Text tables or an HTML page go to out,
 * each fault goes to err, and the exit status comes from whether any fault was found.
 */
#include "linkage/inspect_command.h"

#include <filesystem>
#include <ostream>

#include "linkage/inspect_checks.h"
#include "linkage/inspect_render.h"
#include "platform/ini_file.h"
#include "platform/translation.h"

namespace rendo {
namespace {

// The help text, marked for translation here and translated when InspectUsage returns it.
const char* kUsage = RENDO_TR_NOOP(
    "rendo-inspect",
    "usage: rendo-inspect [--html] FILE\n"
    "       rendo-inspect --diff [--html | --json] OLD NEW\n"
    "       rendo-inspect --diff [--html | --json] OLD_DIR NEW_DIR\n"
    "       rendo-inspect --pdf OUT.pdf [--statements LIST] FILE\n"
    "       rendo-inspect --pdf-combined OUT.pdf [--statements LIST] FILE...\n"
    "       rendo-inspect --pdf-font\n"
    "Checks a linkage file (Shift_JIS XML): its form, and the statements' identities as an accountant\n"
    "checks them (the balance sheet balances, the profit stages, the cost of sales, the equity and\n"
    "appropriation rows). Prints its envelope and statements, then the verdict line\n"
    "(検査の結果: 問題はありません。 / 検査の結果: 問題が N 件あります。).\n"
    "  --html   print one HTML page instead of text tables\n"
    "  --diff   compare two linkage files, or two batches' folders client by client (below)\n"
    "  --pdf    print the envelope and statements into OUT.pdf (below)\n"
    "  --pdf-combined  print the files into one PDF behind a contents page that lists them with\n"
    "           the page each starts on\n"
    "  --statements  with --pdf and --pdf-combined, only these tables, a comma list of: info, bs, pl,\n"
    "           cost, equity, notes, appropriation\n"
    "  --pdf-font  print the font family the PDFs are printed in (exit 2 when there is none)\n"
    "  --help   show this help\n"
    "Exit status: 0 every check passed, 1 a check failed "
    "(faults on standard error),\n"
    "2 wrong usage or a file that cannot be read.\n");

}  // namespace

std::string InspectUsage() { return Tr("rendo-inspect", kUsage); }

bool ReadCommandFile(const std::string& path, std::string& bytes, std::ostream& err) {
  try {
    // Reading one byte past the limit tells an oversized file apart from one exactly at the limit,
    // without reading all of it.
    bytes = ReadFileUpTo(path, kLargestLinkageFile + 1);
  } catch (const std::exception& e) {
    err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot read %1: %2"), {path, e.what()}) << "\n";
    return false;
  }
  // A file of 64 MiB plus one byte is refused with "larger than 64 MB".
  if (bytes.size() > kLargestLinkageFile) {
    err << "rendo-inspect: "
        << Arg(Tr("rendo-inspect", "%1 is larger than %2 MB: not read (a linkage file is far smaller)"),
               {path, std::to_string(kLargestLinkageFile / (1024 * 1024))})
        << "\n";
    return false;
  }
  return true;
}

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool html = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    // Help wins wherever it appears, even after a file name or an unknown option.
    if (a == "--help" || a == "-h") {
      out << InspectUsage();
      return 0;
    }
    if (a == "--html") html = true;
    else if (a.size() > 1 && a[0] == '-') {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "unknown option %1"), {a}) << "\n" << InspectUsage();
      return 2;
    } else files.push_back(a);
  }
  // Zero files or more than one file prints the help and exits with status 2.
  if (files.size() != 1) {
    err << InspectUsage();
    return 2;
  }
  std::string bytes;
  if (!ReadCommandFile(files[0], bytes, err)) return 2;
  LinkageInspection r = InspectLinkage(bytes);
  if (html) {
    // Nothing goes to out when the file is not well-formed; its faults still go to err.
    if (r.WellFormed) out << LinkageHtml(r.Root, r.Faults, std::filesystem::path(files[0]).filename().string());
  } else {
    if (r.WellFormed) out << LinkageTables(r.Root);
    // In text mode the verdict line is printed even for a file that could not be parsed.
    out << InspectionVerdict(r.Faults.size()) << "\n";
  }
  for (const auto& f : r.Faults) err << f << "\n";
  return r.Faults.empty() ? 0 : 1;
}

}  // namespace rendo
