// The road from a connected data set to the linkage file, shared by the wizard's Finish and the
// headless export command: the frame filled from the data set, the file built and saved, the outcome
// told through the message-box service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "statements/corporate_tax_frame.h"

namespace rendo::wizard {

inline constexpr const char* kFileCreatedText = "中間ファイルが作成されました。\r";
inline constexpr const char* kFileFailedText = "中間ファイルの作成に失敗しました。\r";
inline constexpr const char* kMidYearFullYearNotice = "期中開始のため、計算対象期間は通期に設定します。\r";

// How an export ended. Informed: stopped with an information (a choice the user can change, such
// as inconsistent equity assignments; the wizard stays on its page). Refused: the data set or a choice
// was refused before the build. Stopped: by a signal, before the build.
enum class ExportResult { Written, Informed, Refused, Failed, Stopped };

// An export's outcome: how it ended, the message that decided it as it was told (empty when written),
// and what went wrong after the file was written (told already).
struct ExportOutcome {
  ExportResult result = ExportResult::Failed;
  std::string message;
  std::string warning;
  bool Written() const { return result == ExportResult::Written; }
};

// The result the wizard hands its caller: 0 written, 1 stopped with an information, 2 otherwise.
int32_t CallerResult(ExportResult result);

// Copies the connected data set's basic information into the frame as leaving the data page does:
// company, fiscal year and dates, closing day, the whole year as the period, its tax mode and kinds.
void CopyDataSetToFrame(TComDataExport& frame, const std::string& dataPath);

// The corporate kinds' period rule on the frame's cells (start fixed at the data set's start
// slot; a first-half cell gives the first half, any later one the full year; a mid-year start
// always the full year). True when the selection had to change for a mid-year start.
bool ApplyCorporatePeriod(TComDataExport& frame, int chosenEndCell);

// Builds the file into the frame's OutputPath: envelope, then DATA. An export error is shown (code 6
// and 16 as information: Informed, any other as an error: Failed); any other exception is shown with
// its message (Failed).
ExportOutcome CreateLinkageFile(TComDataExport& frame);
// The same build into memory: bytes receives what CreateLinkageFile would write; OutputPath is not
// touched. Errors are shown as CreateLinkageFile shows them, with the same outcomes.
ExportOutcome BuildLinkageBytes(TComDataExport& frame, std::string& bytes);

// True when the build reads the equity assignments from the working file (corporate kinds with a
// calculator).
bool UsesAssignmentFile(const THojinZeiDataExport& frame);
// The Finish's first step and its build: the calculator's assignments saved to the file the build reads
// them from (the frame's AssignmentFile, else the working file) when it reads them, then build()
// (CreateLinkageFile or BuildLinkageBytes). An error saving them is shown and fails.
ExportOutcome SaveAssignmentsAndBuild(THojinZeiDataExport& frame, const std::function<ExportOutcome()>& build,
                                      const std::function<void()>& beforeBuild = {});

inline constexpr const char* kAssignmentsNotStored = "株主資本等変動計算書の連動設定をデータに保存できませんでした。";

// The Finish without its window: the equity assignments saved to the working file (corporate kinds
// with a calculator), the file built, the assignments stored back into the data set, the outcome
// told (the success message only when stand-alone). beforeBuild runs once the assignments are saved
// (the wizard shows its progress dialog there). Assignments that cannot be stored back (another
// program holds the row) are told through the database error reporter with kAssignmentsNotStored,
// which becomes the outcome's warning; the file is still the Finish's outcome.
ExportOutcome FinishExport(THojinZeiDataExport& frame, bool launched, const std::function<void()>& beforeBuild = {});

// The equity statement's assignments of the connected data set as the assignment page prepares them:
// the stored text restored into the working file, the lists loaded, the stored assignments read and
// the unassigned entries matched by name; medical corporations build no equity statement. False when
// the lists could not be loaded (the boxes have been shown). Errors of the stored text propagate.
bool PrepareAssignments(THojinZeiKabunusiSihonHendouKeisansyo& calculator, int32_t dataType);

}  // namespace rendo::wizard
