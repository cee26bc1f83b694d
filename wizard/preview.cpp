#include "wizard/preview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <system_error>

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "statements/equity_assignments_file.h"
#include "pipeline/export_road.h"

namespace rendo::wizard {

namespace {

// A private copy of the working file for one preview: the build reads the page's assignments there,
// and the working file keeps what Back and Next restore. Removed, and the frame pointed back at the
// working file, on every way out.
class PreviewAssignmentFile {
 public:
  explicit PreviewAssignmentFile(THojinZeiDataExport& frame) : frame_(frame) {
    if (!UsesAssignmentFile(frame)) return;
    const std::string working = AssignmentFilePath();
    std::string name = JoinPath(ExtractFileDir(working), ".KrRendo-preview-XXXXXX");
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw std::system_error(errno, std::generic_category(), name);
    ::close(fd);
    path_ = name;
    std::error_code ec;
    if (std::filesystem::exists(working, ec)) WriteFileAtomically(path_, ReadWholeFile(working));
    frame_.AssignmentFile = path_;
  }
  ~PreviewAssignmentFile() {
    if (path_.empty()) return;
    frame_.AssignmentFile.clear();
    ::unlink(path_.c_str());
  }
  PreviewAssignmentFile(const PreviewAssignmentFile&) = delete;
  PreviewAssignmentFile& operator=(const PreviewAssignmentFile&) = delete;

 private:
  THojinZeiDataExport& frame_;
  std::string path_;
};

}  // namespace

std::optional<PreviewModel> BuildPreview(THojinZeiDataExport& frame) {
  std::optional<PreviewModel> model;
  std::unique_ptr<PreviewAssignmentFile> copy;
  try {
    copy = std::make_unique<PreviewAssignmentFile>(frame);
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    return model;
  }
  SaveAssignmentsAndBuild(frame, [&] {
    std::string bytes;
    ExportOutcome outcome = BuildLinkageBytes(frame, bytes);
    if (outcome.Written()) {
      model = MakePreview(bytes);
      model->Previous = CompareWithPreviousFile(frame.OutputPath, bytes);
    }
    return outcome;
  });
  return model;
}

}  // namespace rendo::wizard
