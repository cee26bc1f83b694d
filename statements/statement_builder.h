// The corporate-tax statement builder: the balance table turned into the DATA block of the linkage
// file (balance sheet, profit and loss, manufacturing cost, changes in equity, notes, and for
// medical corporations the appropriation of profit with the officers).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "balance/balance_loader.h"
#include "statements/notes.h"
#include "statements/equity_statement.h"
#include "linkage/xml_writer.h"

namespace rendo {

inline constexpr const char* kEmptyPrintName = "決算書項目で空の印刷名称が存在します。";

// One row of the three account statements.
struct THojinZeiItemValue {
  std::string Key;
  int32_t Level = 0;
  bool IsItem = false;
  std::string NodeName;
  std::string Label;   // without half- and full-width spaces
  std::string Amount;  // "#" form, empty for zero
};

struct TRiekiSyobunItemValue {
  bool Present = false;
  std::string LineLabel;
  std::string LineAmount;
};

struct TYakuinItemValue {
  std::string OfficerTitle;
  std::string OfficerName;
};

struct TRiekiSyobunKeisansyoItemValue {
  std::string StatementTitle;  // 利益 or 損失
  std::string ApprovalDate;    // always empty
  TRiekiSyobunItemValue UnappropriatedLine;
  std::array<TRiekiSyobunItemValue, 8> LossLines;
  std::array<TRiekiSyobunItemValue, 4> ReversalLines;
  std::array<TRiekiSyobunItemValue, 8> AppropriationLines;
  std::string DirectorsDate;  // yyyy-mm-dd or empty
  std::array<TYakuinItemValue, 7> DirectorList;
  std::string AuditorsDate;
  std::array<TYakuinItemValue, 2> AuditorList;
};

// The amount as the data section writes it: whole yen, halves away from zero, empty for zero.
std::string FormatAmount(const Amount& a);
// A label as the account statements write it: every half- and full-width space removed.
std::string StripSpaces(const std::string& text);
// The general meeting and audit dates: year of Heisei, month and day; empty when the three numbers
// do not make six digits or no real date.
std::string HeiseiDate(int year, int month, int day);

class THojinZeiDataMake : public balance::TZaimuDataLoad {
 public:
  THojinZeiDataMake() = default;

  int32_t ResultCode = 0;
  std::vector<std::string> SortList;
  int32_t DataType = 0;       // 1 corporation, 3 medical corporation
  int32_t NetAssetsFlag = 0;  // 1: build the statement of changes in equity
  std::string AssignmentFile;  // the equity assignments read; empty: the working file
  std::vector<THojinZeiItemValue> WorkRows, BalanceSheetRows, IncomeStatementRows, CostStatementRows;
  std::vector<THojinZeiKabunusiSisanItemValue> NetAssetsItems;
  TRiekiSyobunKeisansyoItemValue Appropriation;
  std::string NotesTemplate;
  TChukihyoRendoIO NotesReader;
  std::vector<std::string> LineList;

  // Builds every statement and writes DATA under the document's root: 1 built, 9 the equity
  // statement's assignments are inconsistent (nothing written). Raises EDataExportError code 2 for
  // an empty print name.
  int32_t MakeData(TXmlSaveDoc& doc);
  // Writes DATA with the statements built so far under the document's root.
  void WriteData(TXmlSaveDoc& doc);

  void MakeBalanceSheet();
  void MakeIncomeStatement();
  void MakeCostStatement();
  void MakeAppropriation();

  void AddTotalRow(int level, const std::string& key, const std::string& nodeName, const std::string& label,
                   const Amount& amount, bool isItem);
  void AddAccountRow(int level, const std::string& key, const std::string& nodeName, const std::string& label,
                     const balance::TBALANCE& row, bool isItem, bool reverse);

 private:
  // The row of SortIndex entry i.
  balance::TBALANCE& SortedRow(size_t i) { return Balances[static_cast<size_t>(SortIndex[i].Index)]; }
  // Raises for an empty print name with a non-zero closing amount.
  static void CheckPrintName(const balance::TBALANCE& row);
  std::string AccountKey(const balance::TBALANCE& row) const;
  void OrderRows(std::vector<THojinZeiItemValue>& into);
  void WriteRows(TXmlSaveDoc& doc, const char* element, const std::vector<THojinZeiItemValue>& rows);
  void WriteAppropriation(TXmlSaveDoc& doc);

  bool balanceSheetSign_ = false;  // the balance sheet negates sides 2 and 4
  std::array<XmlNode, 10> slots_;  // 0 DATA, 1 the statement, L + 2 the group row of level L
};

}  // namespace rendo
