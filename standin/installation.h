// A complete stand-in installation of the accounting suite under one root folder: the registry
// file, AppInfo.ini, the local settings, the system database with operators and the data list, the
// file-management database and the data sets with their books.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "standin/books.h"

namespace rendo::standin {

struct Operator {
  int code;            // login code
  std::string name;
  std::string password;
  int jobLevel;        // 9 = administrator
};

struct InstallOptions {
  std::string root;
  int serverMode = 0;            // 0 stand-alone (embedded), 1 client/server
  std::string host = "localhost";  // the server in client/server mode
  std::string dbUser = "LEDRA";
  std::string dbPassword = "tarnel";
  // Owner of the system database: not the programs' database user, which every client holds.
  std::string ownerUser = "SYSDBA";
  int iterations = 100000;       // PBKDF2 iterations of the operators' password hashes
  std::string passwordKey = "LedraCorvix";  // key word of the data passwords' scrambling (AppInfo.ini)
  // Set by a stop signal: the installation is given up before its next data set and nothing is left.
  const std::atomic<int>* stop = nullptr;
};

// Where things are in an installation made by CreateInstallation.
struct Layout {
  explicit Layout(const std::string& root);
  std::string root, appDir, appDataDir, sysDir, documents, sharedDir, localIni, registry, appInfo;
  std::string DataFolder(int rec) const;  // the local data area's folder of a data list row
  // The second data place of a client/server server (place 1), beside the system data folder and
  // outside it, so that its paths hold no component named DATA.
  std::string placeDir;
  std::string PlaceFolder(int rec) const;  // a data set's folder in place 1
};

struct DataListEntry {
  int rec = 0;
  std::string listName;  // ENTTEXT; empty for a free row
  DataSetPlan plan;
  bool damaged = false;       // the database file is overwritten with garbage after it was made
  bool shared = false;        // kept in the shared folder and worked on through a local copy
  std::string listVersion;    // the version the data list row states (empty: the data set's own)
  std::vector<DataSetPlan> children;  // children of a shared data set (folders Sub01, Sub02, ...)
  bool legacyColumns = false;  // ACCDEF1 without the columns older data versions lack
  bool withInfoFile = true;    // the suite has written the folder's information file
  bool protectedTexts = false; // ＃USE/＃KEY/＃VALUE and the data passwords are set
  std::vector<int> licensed;   // login codes granted the data set (OPLICENSE, OPDEFSISETU)
  // Corporations: the equity statement's assignments saved by an earlier run of the wizard (the one
  // reason whose name matches no entry of the product's list by itself is assigned).
  bool storedAssignments = true;
  int place = 0;               // 0 the system data folder (DATALIST); 1 the second data place (DATALIST_EX)
};

// The texts the demo stores protected, as the protection library gives them back.
inline constexpr const char* kDemoMyNumberKey = "KEY-0001-ABCD";
inline constexpr const char* kDemoMyNumberValue = "マイナンバー管理値";
inline constexpr const char* kDemoDataPassword = "pass01";
inline constexpr const char* kDemoDataPasswordV2 = "Secret12";

// The protection library: P_Protect1 of the file, raising std::runtime_error when it fails.
std::string ProtectText(const std::string& libraryPath, const std::string& text);
// The protection library to copy: RENDO_QXPROTECT, else the one beside the program.
std::string ProtectLibrarySource();

// The operators and data sets of the demo installation.
std::vector<Operator> DemoOperators();
std::vector<DataListEntry> DemoDataSets();
// count corporate data sets numbered 1 … count for batches and their benchmark: the demo's plans with
// varied companies, data codes (1001 …), fiscal years and year ends; every tenth a medical corporation.
std::vector<DataListEntry> ManyDataSets(int count);

// Creates the installation; an existing root must be empty. Raises std::runtime_error or fb::EFbError.
void CreateInstallation(const InstallOptions& options, const std::vector<Operator>& operators,
                        const std::vector<DataListEntry>& dataSets);

// What a relocation changed.
struct Relocation {
  std::string from, to;   // the root the installation's paths named, and where it stands now
  int settings = 0;       // values of the installation's INI files (settings, information files)
  int rows = 0;           // folders in the system database (data list, data places, settings rows)
};
// Rewrites the paths of an installation copied or moved to root so that they name it where it now
// stands: the folder its local settings name for the system database gives the old root; every INI
// value (local settings, export settings, the data folders' information files) and every folder of
// the system database (data list, children, shared lists, data places, operators' last folders) that
// lies under the old root is moved under the new one. Nothing changes when the paths already name the
// root. Raises std::runtime_error or fb::EFbError.
Relocation RelocateInstallation(const std::string& root, const InstallOptions& options = {});

// PBKDF2-HMAC-SHA256 of a password as the system database checks it: (salt hex, hash hex).
std::pair<std::string, std::string> HashPassword(const std::string& password, int iterations);

}  // namespace rendo::standin
