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

// Creation results.
enum CreationResult : int32_t { kCreated = 1, kStayed = 3, kFailed = 4 };

// Copies the connected data set's basic information into the frame as leaving the data page does:
// company, fiscal year and dates, closing day, the whole year as the period, its tax mode and kinds.
void CopyDataSetToFrame(TComDataExport& frame, const std::string& dataPath);

// The corporate kinds' period rule on the frame's cells (start fixed at the data set's start
// slot; a first-half cell gives the first half, any later one the full year; a mid-year start
// always the full year). True when the selection had to change for a mid-year start.
bool ApplyCorporatePeriod(TComDataExport& frame, int chosenEndCell);

// Builds the file into the frame's OutputPath: envelope, then DATA. An export error is shown (code 6
// and 16 as information, any other as an error) and gives 3 or 4; any other exception is shown with
// its message and gives 4.
int32_t CreateLinkageFile(TComDataExport& frame);
// The same build into memory: bytes receives what CreateLinkageFile would write; OutputPath is not
// touched. Errors are shown as CreateLinkageFile shows them, with the same results.
int32_t BuildLinkageBytes(TComDataExport& frame, std::string& bytes);

// True when the build reads the equity assignments from the working file (corporate kinds with a
// calculator).
bool UsesAssignmentFile(const THojinZeiDataExport& frame);
// The Finish's first step and its build: the calculator's assignments saved to the file the build reads
// them from (the frame's AssignmentFile, else the working file) when it reads them, then build() (CreateLinkageFile or BuildLinkageBytes). An error saving them is
// shown and gives 4.
int32_t SaveAssignmentsAndBuild(THojinZeiDataExport& frame, const std::function<int32_t()>& build,
                                const std::function<void()>& beforeBuild = {});

inline constexpr const char* kAssignmentsNotStored = "株主資本等変動計算書の連動設定をデータに保存できませんでした。";

// The Finish without its window: the equity assignments saved to the working file (corporate kinds
// with a calculator), the file built, the assignments stored back into the data set, the outcome
// told (the success message only when stand-alone). Returns the WizardResult: 0 created, 1 stopped
// with information, 2 failed. beforeBuild runs once the assignments are saved (the wizard shows its
// progress dialog there). Assignments that cannot be stored back (another program holds the row) are
// told through the database error reporter with kAssignmentsNotStored; notStored then receives that
// text, and the file is still the Finish's outcome.
int32_t FinishExport(THojinZeiDataExport& frame, bool launched, const std::function<void()>& beforeBuild = {},
                     std::string* notStored = nullptr);

// The equity statement's assignments of the connected data set as the assignment page prepares them:
// the stored text restored into the working file, the lists loaded, the stored assignments read and
// the unassigned entries matched by name; medical corporations build no equity statement. False when
// the lists could not be loaded (the boxes have been shown). Errors of the stored text propagate.
bool PrepareAssignments(THojinZeiKabunusiSihonHendouKeisansyo& calculator, int32_t dataType);

}  // namespace rendo::wizard
