// The server-side routines of the stand-in system database: the operator password check and the
// file operations that client/server installations run on the server's disk.
//
// File operations work only below the data root (the "DataRoot" line of rendo_udr.conf beside this
// module when present, else the folder of the database that calls them, the system database) and
// below the data places registered in that database's DATAPLACE, which only an administrator
// changes.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#include <dlfcn.h>
#include <iconv.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Firebird;

namespace {

enum { kCharsetUtf8 = 4, kCharsetSjis = 5 };

std::string Convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(in.size() * 4 + 16, '\0');
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("path is not CP932 text");
  out.resize(out.size() - outLeft);
  return out;
}

template <typename VarChar>
std::string Text(const VarChar& v, FB_BOOLEAN isNull) {
  return isNull ? std::string() : std::string(v.str, v.length);
}

template <typename VarChar>
void SetText(VarChar& v, const std::string& s) {
  size_t n = std::min<size_t>(s.size(), sizeof(v.str));
  v.length = static_cast<ISC_USHORT>(n);
  std::memcpy(v.str, s.data(), n);
}

[[noreturn]] void Fail(ThrowStatusWrapper* status, const std::string& message) {
  const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                               reinterpret_cast<ISC_STATUS>(message.c_str()), isc_arg_end};
  throw FbException(status, vector);
}

std::string ModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) return {};
  return fs::path(info.dli_fname).parent_path().string();
}

std::string ConfiguredRoot() {
  std::ifstream in(ModuleFolder() + "/rendo_udr.conf");
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t\r"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    if (trim(key) == "DataRoot") return trim(value);
  }
  return {};
}

// Releases a Firebird interface at scope end.
template <typename T>
class Held {
 public:
  explicit Held(T* p) : p_(p) {}
  ~Held() {
    if (p_) p_->release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void reset() { p_ = nullptr; }

 private:
  T* p_;
};

// The folder of the calling database.
std::string DatabaseFolder(ThrowStatusWrapper* status, IExternalContext* context) {
  IMaster* master = context->getMaster();
  Held<IAttachment> att(context->getAttachment(status));
  Held<ITransaction> tra(context->getTransaction(status));
  FB_MESSAGE(Out, ThrowStatusWrapper, (FB_INTL_VARCHAR(1024, kCharsetUtf8), name)) out(status, master);
  const char* sql = "SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE";
  Held<IResultSet> rs(att->openCursor(status, tra.get(), 0, sql, 3, nullptr, nullptr, out.getMetadata(), nullptr, 0));
  std::string name;
  if (rs->fetchNext(status, out.getData()) == IStatus::RESULT_OK && !out->nameNull)
    name.assign(out->name.str, out->name.length);
  rs->close(status);
  rs.reset();  // closed: nothing left to release
  return fs::path(name).parent_path().string();
}

fs::path Root(ThrowStatusWrapper* status, IExternalContext* context) {
  std::string root = ConfiguredRoot();
  if (root.empty()) root = DatabaseFolder(status, context);
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(root, ec);
  if (ec || root.empty()) Fail(status, "rendo_udr: the data root cannot be resolved");
  return canonical;
}

// The folders of the data places registered in the calling database (none when it has no
// DATAPLACE), as absolute canonical paths.
std::vector<fs::path> DataPlaces(ThrowStatusWrapper* status, IExternalContext* context) {
  std::vector<fs::path> places;
  IMaster* master = context->getMaster();
  Held<IAttachment> att(context->getAttachment(status));
  Held<ITransaction> tra(context->getTransaction(status));
  // A status of its own: a database without the table is not an error of the caller's.
  struct OwnStatus {
    IStatus* s;
    ~OwnStatus() { s->dispose(); }
  } own{master->getStatus()};
  ThrowStatusWrapper local(own.s);
  status = &local;
  FB_MESSAGE(Out, ThrowStatusWrapper, (FB_INTL_VARCHAR(2048, kCharsetSjis), path)) out(status, master);
  try {
    Held<IResultSet> rs(att->openCursor(status, tra.get(), 0, "SELECT PASNAME FROM DATAPLACE", 3, nullptr, nullptr,
                                        out.getMetadata(), nullptr, 0));
    while (rs->fetchNext(status, out.getData()) == IStatus::RESULT_OK) {
      if (out->pathNull) continue;
      std::string utf8;
      try {
        utf8 = Convert("UTF-8", "CP932", std::string(out->path.str, out->path.length));
      } catch (const std::exception&) {
        continue;
      }
      std::replace(utf8.begin(), utf8.end(), '\\', '/');
      fs::path p(utf8);
      std::error_code ec;
      fs::path canonical = fs::weakly_canonical(p, ec);
      if (!ec && p.is_absolute() && canonical != "/" && canonical != "/usr") places.push_back(canonical);
    }
    rs->close(status);
    rs.reset();  // closed: nothing left to release
  } catch (const FbException&) {
    // a database without data places
  }
  return places;
}

bool Below(const fs::path& path, const fs::path& folder) {
  auto rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

// The path as the server sees it, refused unless it lies inside the data root.
fs::path Inside(ThrowStatusWrapper* status, IExternalContext* context, const std::string& cp932Path) {
  std::string utf8;
  try {
    utf8 = Convert("UTF-8", "CP932", cp932Path);
  } catch (const std::exception&) {
    Fail(status, "rendo_udr: the path is not CP932 text");
  }
  // Paths written with "\" by other programs of the suite use "/" here.
  for (auto& c : utf8)
    if (c == '\\') c = '/';
  if (utf8.empty() || utf8.find_first_not_of(" \t") == std::string::npos) Fail(status, "rendo_udr: blank path");
  fs::path p(utf8);
  if (!p.is_absolute()) Fail(status, "rendo_udr: the path must be absolute: " + utf8);
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(p, ec);
  if (ec) Fail(status, "rendo_udr: the path cannot be resolved: " + utf8);
  fs::path root = Root(status, context);
  bool inside = Below(canonical, root);
  if (!inside)
    for (const auto& place : DataPlaces(status, context)) inside = inside || Below(canonical, place);
  if (canonical == "/" || canonical == "/usr" || !inside)
    Fail(status, "rendo_udr: the path is outside the data root " + root.string() + " and the data places: " + utf8);
  return canonical;
}

// The data root or a data place itself, which are never removed.
bool IsRoot(ThrowStatusWrapper* status, IExternalContext* context, const fs::path& p) {
  if (p == Root(status, context)) return true;
  auto places = DataPlaces(status, context);
  return std::find(places.begin(), places.end(), p) != places.end();
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  if (hex.size() % 2) return {};
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(hex.c_str() + i, "%2x", &v) != 1) return {};
    bytes.push_back(static_cast<unsigned char>(v));
  }
  return bytes;
}

}  // namespace

// The fetch of a procedure that answers with exactly one row, computed when it was opened.
#define RENDO_ONE_ROW        \
  FB_UDR_FETCH_PROCEDURE     \
  {                          \
    if (done) return false;  \
    done = true;             \
    return true;             \
  }                          \
  bool done = false;

// PBKDF2-HMAC-SHA256 check of an operator password: 1 when PASSWORD with SALT (hex) and ITERATIONS
// gives HASH (hex), else 0.
FB_UDR_BEGIN_FUNCTION(check_password)
  FB_UDR_MESSAGE(InMessage,
    (FB_INTL_VARCHAR(256, kCharsetUtf8), password)
    (FB_VARCHAR(64), salt)
    (FB_VARCHAR(128), hash)
    (FB_INTEGER, iterations)
  );
  FB_UDR_MESSAGE(OutMessage,
    (FB_INTEGER, result)
  );
  FB_UDR_EXECUTE_FUNCTION
  {
    out->resultNull = FB_FALSE;
    out->result = 0;
    if (in->passwordNull || in->saltNull || in->hashNull || in->iterationsNull || in->iterations < 1) return;
    std::string password(in->password.str, in->password.length);
    auto salt = FromHex(std::string(in->salt.str, in->salt.length));
    auto expected = FromHex(std::string(in->hash.str, in->hash.length));
    if (salt.empty() || expected.size() != 32) return;
    unsigned char derived[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          in->iterations, EVP_sha256(), sizeof derived, derived) != 1)
      return;
    out->result = CRYPTO_memcmp(derived, expected.data(), sizeof derived) == 0 ? 1 : 0;
  }
FB_UDR_END_FUNCTION

// Waits MILLISECONDS, at most ten seconds; returns the milliseconds waited.
FB_UDR_BEGIN_FUNCTION(pause)
  FB_UDR_MESSAGE(InMessage,
    (FB_INTEGER, milliseconds)
  );
  FB_UDR_MESSAGE(OutMessage,
    (FB_INTEGER, result)
  );
  FB_UDR_EXECUTE_FUNCTION
  {
    int ms = in->millisecondsNull ? 0 : std::clamp<int>(in->milliseconds, 0, 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    out->resultNull = FB_FALSE;
    out->result = ms;
  }
FB_UDR_END_FUNCTION

// FEXIST, FCOPY (overwriting) and FDEL on files below the data root; WBOOL 1 on success.
FB_UDR_BEGIN_PROCEDURE(fileoperation)
  FB_UDR_MESSAGE(InMessage,
    (FB_VARCHAR(10), mode)
    (FB_INTL_VARCHAR(2048, kCharsetSjis), filepath1)
    (FB_INTL_VARCHAR(2048, kCharsetSjis), filepath2)
  );
  FB_UDR_MESSAGE(OutMessage,
    (FB_INTEGER, wbool)
  );
  FB_UDR_EXECUTE_PROCEDURE
  {
    std::string mode = Upper(Text(in->mode, in->modeNull));
    out->wboolNull = FB_FALSE;
    out->wbool = 0;
    std::error_code ec;
    if (mode == "FEXIST") {
      out->wbool = fs::is_regular_file(Inside(status, context, Text(in->filepath1, in->filepath1Null)), ec) ? 1 : 0;
    } else if (mode == "FCOPY") {
      fs::path from = Inside(status, context, Text(in->filepath1, in->filepath1Null));
      fs::path to = Inside(status, context, Text(in->filepath2, in->filepath2Null));
      out->wbool = fs::is_regular_file(from, ec) && fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
    } else if (mode == "FDEL") {
      fs::path p = Inside(status, context, Text(in->filepath1, in->filepath1Null));
      out->wbool = fs::is_regular_file(p, ec) && fs::remove(p, ec) && !ec;
    } else {
      Fail(status, "rendo_udr: unknown file operation " + mode);
    }
  }
  RENDO_ONE_ROW
FB_UDR_END_PROCEDURE

// DEXIST, MKDIR (with missing parents) and RMDIR (with contents) on folders below the data root.
FB_UDR_BEGIN_PROCEDURE(directorytest)
  FB_UDR_MESSAGE(InMessage,
    (FB_VARCHAR(10), mode)
    (FB_INTL_VARCHAR(2048, kCharsetSjis), filepath1)
  );
  FB_UDR_MESSAGE(OutMessage,
    (FB_INTEGER, wbool)
  );
  FB_UDR_EXECUTE_PROCEDURE
  {
    std::string mode = Upper(Text(in->mode, in->modeNull));
    out->wboolNull = FB_FALSE;
    out->wbool = 0;
    std::error_code ec;
    fs::path p = Inside(status, context, Text(in->filepath1, in->filepath1Null));
    if (mode == "DEXIST") {
      out->wbool = fs::is_directory(p, ec) ? 1 : 0;
    } else if (mode == "MKDIR") {
      fs::create_directories(p, ec);
      out->wbool = !ec && fs::is_directory(p, ec) ? 1 : 0;
    } else if (mode == "RMDIR") {
      if (IsRoot(status, context, p)) Fail(status, "rendo_udr: the data root or a data place itself cannot be removed");
      out->wbool = fs::is_directory(p, ec) && fs::remove_all(p, ec) > 0 && !ec ? 1 : 0;
    } else {
      Fail(status, "rendo_udr: unknown folder operation " + mode);
    }
  }
  RENDO_ONE_ROW
FB_UDR_END_PROCEDURE

// The canonical form of an existing path below the data root; empty when it does not exist.
FB_UDR_BEGIN_PROCEDURE(longtoshortfilename)
  FB_UDR_MESSAGE(InMessage,
    (FB_INTL_VARCHAR(2048, kCharsetSjis), longname)
  );
  FB_UDR_MESSAGE(OutMessage,
    (FB_INTL_VARCHAR(2048, kCharsetSjis), shortname)
  );
  FB_UDR_EXECUTE_PROCEDURE
  {
    out->shortnameNull = FB_FALSE;
    out->shortname.length = 0;
    std::string path = Text(in->longname, in->longnameNull);
    if (path.find_first_not_of(" \t") == std::string::npos) return;
    fs::path p = Inside(status, context, path);
    std::error_code ec;
    if (!fs::exists(p, ec)) return;
    SetText(out->shortname, Convert("CP932", "UTF-8", fs::canonical(p, ec).string()));
  }
  RENDO_ONE_ROW
FB_UDR_END_PROCEDURE

FB_UDR_IMPLEMENT_ENTRY_POINT
