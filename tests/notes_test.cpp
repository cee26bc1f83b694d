// The notes linkage: the catalogue, the formatting of note values, and "ListNotesNonConsolidated" built
// from a data set's notes table in embedded mode.
#include <gtest/gtest.h>

#include <filesystem>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <optional>
#include <set>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "statements/notes.h"
#include "tests/test_support.h"
#include "standin/books.h"
#include "standin/installation.h"

namespace rendo {
namespace {

using db::DM;
using test::TempDir;

// Every saved document starts with this declaration. The expected texts are written as plain
// literals and converted with ToCp932 before the bytes are compared.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

// ---- Catalogue ---------------------------------------------------------------------------------

TEST(NotesCatalogue, EveryItemHangsUnderAnItemOfTheCatalogueAndNamesAnElementOnce) {
  // The catalogue must keep its order and its parent links, because the notes writer relies on
  // them.
  const TChukihyoRendoList& catalogue = ChukihyoCatalogue();
  ASSERT_EQ(catalogue.size(), 179u);
  std::map<std::string, const TChukihyoRendoRec*> byKey;
  std::set<std::string> elements;
  // For each entry: EntryNo equals its index, the link id and value start empty, and both XbrlKey
  // and NoteKey are unique.
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const TChukihyoRendoRec& e = catalogue[i];
    SCOPED_TRACE(e.NoteKey);
    EXPECT_EQ(e.EntryNo, static_cast<int32_t>(i));
    EXPECT_EQ(e.LinkId, 0);
    EXPECT_TRUE(e.Value.empty());
    EXPECT_TRUE(elements.insert(e.XbrlKey).second) << e.XbrlKey;
    EXPECT_TRUE(byKey.emplace(e.NoteKey, &e).second);
    // Entry 0 is the root and has no parent to check.
    if (i == 0) continue;
    auto parent = byKey.find(e.ParentKey);
    ASSERT_NE(parent, byKey.end()) << "the parent comes earlier in the catalogue";
    // A child's NoteKey starts with its parent's NoteKey followed by "-", and the child sits
    // exactly one level lower.
    EXPECT_EQ(e.NoteKey.substr(0, e.ParentKey.size() + 1), e.ParentKey + "-");
    EXPECT_EQ(e.NoteLevel, parent->second->NoteLevel + 1);
    EXPECT_GE(e.RepeatDepth, 1);
    // RepeatDepth may stay level or rise by one per level, never more; TransactionAmount at 167
    // reaches depth 3.
    EXPECT_LE(e.RepeatDepth, parent->second->RepeatDepth + 1) << "a member is at most one group deeper";
  }
  const TChukihyoRendoRec& root = catalogue[0];
  EXPECT_EQ(root.XbrlKey, "ListNotesNonConsolidated");
  EXPECT_EQ(root.NoteLevel, 0);
  EXPECT_EQ(root.RepeatDepth, 0);
  EXPECT_EQ(root.ParentKey, "");
  // A nested group: 165 hangs under the repeatable member 164, and its own members are one deeper.
  EXPECT_EQ(catalogue[165].NoteKey, "ID-0-8-1-6-1");
  EXPECT_EQ(catalogue[165].ParentKey, catalogue[164].NoteKey);
  EXPECT_EQ(catalogue[165].NoteLevel, 4);
  EXPECT_EQ(catalogue[167].XbrlKey, "TransactionAmount");
  EXPECT_EQ(catalogue[167].RepeatDepth, 3);
  EXPECT_EQ(catalogue[167].ValueType, kNoteAmount);
  EXPECT_EQ(catalogue[160].ValueType, kNoteRatio);
  EXPECT_EQ(catalogue[160].Caption, "関連当事者の総株主の議決権の総数に占める会社が有する議決権の数の割合");
  EXPECT_EQ(catalogue[178].XbrlKey, "ItemDescriptionOtherNotes");
}

// ---- Values --------------------------------------------------------------------------------------

TEST(NoteValues, EachTypeIsWrittenInItsOwnForm) {
  // Amounts round half away from zero ("1234567.5" gives 1234568, "-2.5" gives -3) and trim
  // surrounding spaces; anything else that is not a plain number, such as "1,000" or text, gives
  // 0. Shares are written as given. Texts pass through unchanged, spaces and CR LF included.
  struct Case {
    const char* type;
    const char* value;
    const char* text;
  } cases[] = {
      {"文字", "一行目\r\n二行目", "一行目\r\n二行目"},
      {"文字", " 前後の空白 ", " 前後の空白 "},
      {"金額", "1234567.5", "1234568"},
      {"金額", "-2.5", "-3"},
      {"金額", "0", "0"},
      {"金額", "0.4", "0"},
      {"金額", " 12 ", "12"},
      {"金額", "1,000", "0"},
      {"金額", "不明", "0"},
      {"株", "1500000", "1500000"},
      {"日付", "45000", "2023-03-15"},
      {"日付", "45000.99", "2023-03-15"},
      {"日付", "-1.5", "1899-12-29"},
      {"日付", "0", "1899-12-30"},
      {"日付", "2958465", "9999-12-31"},
      {"日付", "1e12", "1899-12-30"},
      {"日付", "令和5年", "1899-12-30"},
      {"割合", "62.5", "62.5"},
      {"割合", "62.50", "62.5"},
      {"割合", "0.1", "0.1"},
      {"割合", "-0.0001", "-0.0001"},
      {"割合", "0.00001", "1E-5"},
      {"割合", "1e20", "1E20"},
      {"割合", "123456789012345678", "1.23456789012346E17"},
      {"割合", "100", "100"},
      {"割合", "-0", "0"},
      {"割合", "inf", "0"},
      {"割合", "0x10", "0"},
      {"割合", "五割", "0"},
      {"－", "値", ""},
      {"整数", "5", ""},
      {"金額", "", ""},
      {"日付", "", ""},
  };
  // Dates are serial day numbers with 0 as 1899-12-30, the fraction dropped toward zero (-1.5
  // gives 1899-12-29), and out of range or text giving day 0. Ratios drop trailing zeros and
  // switch to exponent form for small or large values ("0.00001" gives 1E-5). The type "－", an
  // unknown type and an empty value give "".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " [" + c.value + "]");
    TChukihyoRendoRec e;
    e.ValueType = c.type;
    e.Value = c.value;
    EXPECT_EQ(FormatNoteValue(e), c.text);
  }
}

// ---- The notes of a data set ---------------------------------------------------------------------

struct NoteRow {
  // A row of the notes table. A nullopt value is stored as NULL, and linkId defaults to 1, the
  // FRENDO_ID the builder reads, so rows with other ids are left out.
  std::string key;
  int row;
  std::string type;
  std::optional<std::string> value;
  int linkId = 1;
};

// One corporation of the stand-in, connected embedded for each test. Tests that change its notes or
// settings do so inside the data transaction and roll back at the end.
class NotesOfDataSet : public ::testing::Test {
 protected:
  // One corporation, record 1, with one fiscal year. Its data file is copied to "older" before any
  // test runs, for the last test to alter.
  static void SetUpTestSuite() {
    root_ = new TempDir();
    standin::InstallOptions options;
    options.root = *root_ / "root";
    options.iterations = 1000;
    standin::DataListEntry corp;
    corp.rec = 1;
    corp.listName = "注記";
    corp.plan.companyName = "株式会社注記商事";
    corp.plan.start = *Date::Encode(2024, 4, 1);
    corp.plan.end = *Date::Encode(2025, 3, 31);
    standin::CreateInstallation(options, {{10, "管理者", "admin", 9}}, {corp});
    // A copy to be made into a data set of an older version.
    std::filesystem::create_directories(*root_ / "older");
    std::filesystem::copy_file(standin::Layout(*root_ / "root").DataFolder(1) + "/ldacc.fdb", *root_ / "older/ldacc.fdb");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Each test connects in embedded mode to corporation 1's data folder through the shared
  // installation.
  void SetUp() override {
    layout_ = std::make_unique<standin::Layout>(*root_ / "root");
    test::UseStandInInstallation(layout_->root, layout_->sysDir, layout_->appDataDir, boxes_);
    db::ResetFatalDbError();
    db::CreateDM();
    ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  }
  // Rolls back whatever a test left open, so no change made in the data transaction outlasts the
  // test.
  void TearDown() override {
    if (DM().IBTransactionDAT.Active()) DM().IBTransactionDAT.Rollback();
    db::FreeDM();
    SetMessageService(nullptr);
    // The text after << is evaluated only when the check fails, so Boxes()[0] is read only when a
    // box exists.
    EXPECT_TRUE(boxes_->Boxes().empty()) << boxes_->Boxes()[0].text;
  }

  // Runs in the data transaction, which must already be active; ReplaceNotes starts it through
  // BeginChanges.
  static void Exec(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params = {}) {
    fb::Query q(DM().IBDatabaseDAT, DM().IBTransactionDAT);
    q.SetSQL(sql);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.ExecSQL();
  }
  // Starts the transaction only when it is not active, so several calls share one transaction
  // until the rollback.
  static void BeginChanges() {
    if (!DM().IBTransactionDAT.Active()) DM().IBTransactionDAT.Start();
  }
  // The notes table holds these rows only, until the test ends.
  static void ReplaceNotes(const std::vector<NoteRow>& rows) {
    // Deletes every row first, so the table holds exactly the given rows, with their link ids,
    // keys and row numbers.
    BeginChanges();
    Exec("DELETE FROM KESSAN_CHUKIHYO_RENDO");
    for (const NoteRow& r : rows)
      Exec("INSERT INTO KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE) VALUES (:L, :K, :R, :T, :V)",
           {{"L", int64_t{r.linkId}},
            {"K", r.key},
            {"R", int64_t{r.row}},
            {"T", r.type},
            {"V", r.value ? fb::Value(*r.value) : fb::Value(std::monostate{})}});
  }

  // The file with REPORT and DATA, the notes written by the builder's calls; DATA may already hold a
  // statement written before them.
  struct Build {
    // A Shift_JIS document with REPORT as its root and DATA under it, as the real file is built.
    TXmlSaveDoc doc{"1.0", "", "Shift_JIS"};
    XmlNode data;
    std::string notesTemplate;
    TChukihyoRendoIO reader;
    std::vector<std::string> lineList;
    bool linked = false;
    XmlNode list;

    // The optional statement is added before the notes, as in a real file. LoadNotes then reads
    // the template setting and the notes and reports whether they are linked, and WriteNotes
    // appends the list under DATA; list stays empty when not linked.
    explicit Build(bool earlierStatement = false) {
      doc.CreateRootNode("REPORT", "");
      data = doc.AddNode(XmlNode(), "DATA");
      if (earlierStatement) {
        XmlNode sheet = doc.AddNode(data, "BalanceSheet");
        XmlNode assets = doc.AddNodeAttrs(sheet, "Assets", {{"Label", "資産の部"}});
        doc.AddNodeAttrs(assets, "CurrentAssets", {{"Label", "流動資産"}});
      }
      linked = LoadNotes(notesTemplate, reader);
      list = WriteNotes(doc, data, notesTemplate, reader, lineList);
    }
    // Converts the cp932 bytes back to UTF-8, so expectations can be plain literals.
    std::string Text() const { return FromCp932(doc.SaveToString()); }
    // DATA as written, from its start tag to its end tag.
    std::string Data() const {
      // When DATA has no end tag it was written empty as "<DATA/>", and the cut ends at "/>"
      // instead; for "<REPORT><DATA/></REPORT>" this gives "<DATA/>".
      std::string t = Text();
      size_t from = t.find("<DATA"), to = t.rfind("</DATA>");
      if (from == std::string::npos) return "";
      return to == std::string::npos ? t.substr(from, t.find("/>", from) + 2 - from) : t.substr(from, to + 7 - from);
    }
  };

  static TempDir* root_;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
TempDir* NotesOfDataSet::root_ = nullptr;

// The values come with their rows; one longer than a row carries makes them come from their blobs,
// whole, the short ones with it.
TEST_F(NotesOfDataSet, ValuesAreReadWholeShortAndLong) {
  // Runs once with a short first value and once with a long one, checking the other rows come
  // whole either way.
  std::string longText;
  for (int i = 0; i < 2100; ++i) longText += "漢";  // 4,200 bytes on the wire
  for (const std::string& first : {std::string("該当事項はありません。"), longText}) {
    ReplaceNotes({{"NotesGoingConcernAssumption", 10, "文字", first},
                  {"MaterialCompensationObligationDamageLitigation", 20, "文字", "R&D<株>の特許訴訟\r\n係争中"},
                  {"AmountGuaranties", 30, "金額", std::nullopt}});
    Build b;
    std::map<std::string, std::optional<std::string>> values;
    // Collects each note the reader returns by its key.
    for (int32_t i = 0; i < b.reader.Count; ++i)
      if (auto note = b.reader.GetNote(i)) values[note->XbrlKey] = note->Value;
    EXPECT_EQ(values["NotesGoingConcernAssumption"], first);
    EXPECT_EQ(values["MaterialCompensationObligationDamageLitigation"], "R&D<株>の特許訴訟\r\n係争中");
    EXPECT_EQ(values["AmountGuaranties"], "");
  }
}

TEST_F(NotesOfDataSet, TheFileCarriesTheNotesWithRawLineBreaksAndDoublyEscapedTexts) {
  ReplaceNotes({{"NotesGoingConcernAssumption", 10, "文字", "該当事項はありません。"},
                {"MaterialCompensationObligationDamageLitigation", 20, "文字", "R&D<株>の特許訴訟\r\n係争中"},
                {"AmountGuaranties", 30, "金額", "1234567.5"}});
  Build b;
  EXPECT_TRUE(b.linked);
  EXPECT_EQ(b.notesTemplate, "カルデン連動");
  // The text "R&D<株>" appears escaped twice, as "R&amp;amp;D&amp;lt;株&amp;gt;". CR LF in a text
  // splits it into Line elements, while the amount's single Line keeps a raw CR LF after the
  // rounded number.
  EXPECT_EQ(b.doc.SaveToString(),
            ToCp932(kDecl +
                    "<REPORT><DATA><ListNotesNonConsolidated>"
                    "<NotesGoingConcernAssumption><Line>該当事項はありません。</Line></NotesGoingConcernAssumption>"
                    "<MaterialCompensationObligationDamageLitigation><Line>R&amp;amp;D&amp;lt;株&amp;gt;の特許訴訟</Line>"
                    "<Line>係争中</Line></MaterialCompensationObligationDamageLitigation>"
                    "<AmountGuaranties><Line>1234568\r\n</Line></AmountGuaranties>"
                    "</ListNotesNonConsolidated></DATA></REPORT>\n"));
}

TEST_F(NotesOfDataSet, RowsBecomeElementsInTableOrderWithTheirGroups) {
  // Rows go out ordered by row number, compared as numbers, then by key: 9 before 10, and the two
  // row-10 keys in key order. Keys missing from the catalogue and rows with link id 2 are left
  // out; a NULL value writes an empty element, and a "－" row writes one empty Line.
  struct Case {
    const char* what;
    std::vector<NoteRow> rows;
    std::string data;
  };
  // A member whose group is not yet open brings the group element first, as the ratio brings
  // BreakdownRelatedPartyTransactions. A repeated key writes only the first row's value. A member
  // following another item lands inside the element written last, and a row with the root's own
  // key starts a second list.
  const std::vector<Case> cases = {
      {"an empty table", {}, "<DATA><ListNotesNonConsolidated/></DATA>"},
      {"lines of a text: an empty line kept, a final break adding none, CR and LF alone",
       {{"NotesGoingConcernAssumption", 10, "文字", "一行目\r\n\r\n三行目\r\n"},
        {"ChangesPresentation", 20, "文字", "a\rb\nc"}},
       "<DATA><ListNotesNonConsolidated><NotesGoingConcernAssumption><Line>一行目</Line><Line/><Line>三行目</Line>"
       "</NotesGoingConcernAssumption><ChangesPresentation><Line>a</Line><Line>b</Line><Line>c</Line>"
       "</ChangesPresentation></ListNotesNonConsolidated></DATA>"},
      {"numbers, a date and a ratio each in one line ending in CR LF",
       {{"RecordDateCashDividend", 10, "日付", "45000"},
        {"NumberSharesIssuanceNewOrdinaryShares", 20, "株", "2000"},
        {"NetAssetsPerShare", 30, "金額", "-1234.5"},
        {"RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany", 40, "割合", "62.50"}},
       "<DATA><ListNotesNonConsolidated><RecordDateCashDividend><Line>2023-03-15\r\n</Line></RecordDateCashDividend>"
       "<NumberSharesIssuanceNewOrdinaryShares><Line>2000\r\n</Line></NumberSharesIssuanceNewOrdinaryShares>"
       "<NetAssetsPerShare><Line>-1235\r\n</Line></NetAssetsPerShare>"
       "<BreakdownRelatedPartyTransactions>"
       "<RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany><Line>62.5\r\n</Line>"
       "</RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany>"
       "</BreakdownRelatedPartyTransactions></ListNotesNonConsolidated></DATA>"},
      {"row number before key, numbers compared as numbers; unknown keys, other sets and empty values",
       {{"NotesTaxEffectAccounting", 10, "文字", "税"},
        {"NotesGoingConcernAssumption", 10, "文字", "継続"},
        {"NoSuchNote", 5, "文字", "無視"},
        {"NotesMaterialSubsequentEvents", 9, "文字", std::nullopt},
        {"IncomeTaxesPastYear", 1, "文字", "別の注記表", 2},
        {"ItemsOtherNotes", 11, "－", "群の値"}},
       "<DATA><ListNotesNonConsolidated><NotesMaterialSubsequentEvents/><NotesGoingConcernAssumption><Line>継続</Line>"
       "</NotesGoingConcernAssumption><NotesTaxEffectAccounting><Line>税</Line></NotesTaxEffectAccounting>"
       "<ItemsOtherNotes><Line/></ItemsOtherNotes></ListNotesNonConsolidated></DATA>"},
      {"a repeated key: its group first, then the first row's value only",
       {{"ItemNameOtherNotes", 20, "文字", "二番目"},
        {"ItemNameOtherNotes", 10, "文字", "一番目"},
        {"ItemDescriptionOtherNotes", 30, "文字", "内容"}},
       "<DATA><ListNotesNonConsolidated><ItemsOtherNotes><ItemNameOtherNotes><Line>一番目</Line></ItemNameOtherNotes>"
       "<ItemDescriptionOtherNotes><Line>内容</Line></ItemDescriptionOtherNotes></ItemsOtherNotes>"
       "</ListNotesNonConsolidated></DATA>"},
      {"a nested group: 164 and 165 side by side in the related party, its members inside 165",
       {{"NameRelatedParty", 10, "文字", "代表取締役"},
        {"TransactionType", 20, "文字", "債務被保証"},
        {"TransactionAmount", 30, "金額", "5000000"},
        {"RelationshipCompanyRelatedParty", 40, "文字", "役員"}},
       "<DATA><ListNotesNonConsolidated><BreakdownRelatedPartyTransactions>"
       "<NameRelatedParty><Line>代表取締役</Line></NameRelatedParty><TransactionAmountTransactionType/>"
       "<ItemsTransactions><TransactionType><Line>債務被保証</Line></TransactionType>"
       "<TransactionAmount><Line>5000000\r\n</Line></TransactionAmount></ItemsTransactions>"
       "<RelationshipCompanyRelatedParty><Line>役員</Line></RelationshipCompanyRelatedParty>"
       "</BreakdownRelatedPartyTransactions></ListNotesNonConsolidated></DATA>"},
      {"a member after another item goes under the group written last",
       {{"NameRelatedParty", 10, "文字", "甲"},
        {"NotesPerShareInformation", 20, "文字", "一株"},
        {"DetailsTransactions", 30, "文字", "保証"}},
       "<DATA><ListNotesNonConsolidated><BreakdownRelatedPartyTransactions><NameRelatedParty><Line>甲</Line>"
       "</NameRelatedParty></BreakdownRelatedPartyTransactions><NotesPerShareInformation><Line>一株</Line>"
       "<DetailsTransactions><Line>保証</Line></DetailsTransactions></NotesPerShareInformation>"
       "</ListNotesNonConsolidated></DATA>"},
      {"the root's own key opens a second list that takes the items after it",
       {{"NotesGoingConcernAssumption", 10, "文字", "前"},
        {"ListNotesNonConsolidated", 20, "－", std::nullopt},
        {"NotesMaterialSubsequentEvents", 30, "文字", "後"}},
       "<DATA><ListNotesNonConsolidated><NotesGoingConcernAssumption><Line>前</Line></NotesGoingConcernAssumption>"
       "</ListNotesNonConsolidated><ListNotesNonConsolidated><NotesMaterialSubsequentEvents><Line>後</Line>"
       "</NotesMaterialSubsequentEvents></ListNotesNonConsolidated></DATA>"},
  };
  // Each case replaces the table, builds, compares DATA and rolls back, so no case sees another's
  // rows; the next ReplaceNotes starts a new transaction.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceNotes(c.rows);
    Build b;
    EXPECT_EQ(b.Data(), c.data);
    DM().IBTransactionDAT.Rollback();
  }
}

// A member whose group is a member itself (101 above 102) can come first: its chain brings no
// depth-1 element, and it goes into the notes list, not into the statement written before the notes.
TEST_F(NotesOfDataSet, AMemberWithoutItsDepthWrittenYetStaysInTheNotesList) {
  // The "-P" member comes first. Its group NumberSharesPurposeSubscriptionRightsShares is written
  // empty before it inside the list, and the BalanceSheet written earlier is left as it was.
  ReplaceNotes({{"NumberSharesEndPreviousPeriodSubscriptionRightsShares-P", 10, "株", "300"},
                {"NotesMaterialSubsequentEvents", 20, "文字", "なし"}});
  Build b(true);
  EXPECT_EQ(b.Data(),
            "<DATA><BalanceSheet><Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\"/></Assets></BalanceSheet>"
            "<ListNotesNonConsolidated><NumberSharesPurposeSubscriptionRightsShares/>"
            "<NumberSharesEndPreviousPeriodSubscriptionRightsShares-P><Line>300\r\n</Line>"
            "</NumberSharesEndPreviousPeriodSubscriptionRightsShares-P>"
            "<NotesMaterialSubsequentEvents><Line>なし</Line></NotesMaterialSubsequentEvents>"
            "</ListNotesNonConsolidated></DATA>");
}

TEST_F(NotesOfDataSet, OnlyTheLinkedTemplateReadsAndWritesTheNotes) {
  struct Case {
    std::optional<std::string> stored;  // nullopt: no entry
    std::string read;
    bool linked;
  } cases[] = {
      {"カルデン連動", "カルデン連動", true},
      {"", " ", false},
      {std::nullopt, " ", false},
      {"標準", "標準", false},
      {"カルデン連動 ", "カルデン連動 ", false},
  };
  // Links only when the stored text equals the linked template name exactly. A trailing space does
  // not match, and an empty or missing entry reads back as " ".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    ReplaceNotes({{"NotesGoingConcernAssumption", 10, "文字", "注記"}});
    // Starts each case with no setting; the INSERT below restores one only when the case stores a
    // value.
    Exec("DELETE FROM ACCREG WHERE AGROUP = :G AND ACODE = :C", {{"G", std::string(kNotesTemplateGroup)}, {"C", std::string(kNotesTemplateCode)}});
    if (c.stored)
      Exec("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :C, :T, :X)",
           {{"G", std::string(kNotesTemplateGroup)}, {"C", std::string(kNotesTemplateCode)}, {"T", std::string("文字")},
            {"X", *c.stored}});
    Build b;
    EXPECT_EQ(b.linked, c.linked);
    EXPECT_EQ(b.notesTemplate, c.read);
    EXPECT_EQ(b.reader.Count, c.linked ? 1 : 0) << "the notes are read only when linked";
    EXPECT_EQ(static_cast<bool>(b.list), c.linked);
    EXPECT_EQ(b.Data(), c.linked ? "<DATA><ListNotesNonConsolidated><NotesGoingConcernAssumption><Line>注記</Line>"
                                   "</NotesGoingConcernAssumption></ListNotesNonConsolidated></DATA>"
                                 : "<DATA/>");
    // Read in the same transaction, still uncommitted, so an entry LoadNotes created is visible
    // before the rollback.
    fb::Query q(DM().IBDatabaseDAT, DM().IBTransactionDAT);
    q.SetSQL("SELECT ATYPE, ATEXT FROM ACCREG WHERE AGROUP = :G AND ACODE = :C");
    q.SetParam("G", std::string(kNotesTemplateGroup));
    q.SetParam("C", std::string(kNotesTemplateCode));
    q.Open();
    ASSERT_FALSE(q.Eof()) << "a missing entry is created";
    EXPECT_EQ(q.FieldByName("ATYPE").AsString(), "文字");
    EXPECT_EQ(q.FieldByName("ATEXT").AsString(), c.stored.value_or(""));
    q.Close();
    DM().IBTransactionDAT.Rollback();
  }
}

// Children of an element by name, in order.
std::vector<xmlNodePtr> Children(xmlNodePtr n) {
  // Keeps element nodes only, skipping text nodes, and a null node yields an empty list.
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}
std::string Name(xmlNodePtr n) { return reinterpret_cast<const char*>(n->name); }
std::vector<std::string> Names(xmlNodePtr n) {
  std::vector<std::string> names;
  for (xmlNodePtr c : Children(n)) names.push_back(Name(c));
  return names;
}
// xmlNodeGetContent returns a copy that the caller must free, so it is released once converted; a
// null result becomes "".
std::string Content(xmlNodePtr n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

// The stand-in corporation's own notes, read back from the saved file.
TEST_F(NotesOfDataSet, TheStandInCorporationsNotesReadBackFromTheFile) {
  std::map<std::string, std::string> stored;
  {
    fb::TransactionGuard t(DM().IBTransactionDAT);
    fb::Query q(DM().IBDatabaseDAT, DM().IBTransactionDAT);
    q.SetSQL("SELECT FXBRL_KEY, FVALUE FROM KESSAN_CHUKIHYO_RENDO WHERE FRENDO_ID = :L");
    q.SetParam("L", int64_t{1});
    for (q.Open(); !q.Eof(); q.Next()) stored[q.FieldByName("FXBRL_KEY").AsString()] = q.FieldByName("FVALUE").AsString();
    q.Close();
    t.Commit();
  }
  ASSERT_GT(stored.size(), 20u);

  Build b;
  ASSERT_TRUE(b.linked);
  EXPECT_FALSE(DM().IBTransactionDAT.Active()) << "the read finishes the transaction it started";
  std::string bytes = b.doc.SaveToString();
  // Called before parsing, because the document declares Shift_JIS.
  RegisterCp932XmlEncoding();
  // XML_PARSE_NONET keeps the parser from fetching anything over the network.
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  // Frees the document on every way out, including an ASSERT that returns early.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> owner(doc, xmlFreeDoc);
  std::vector<xmlNodePtr> data = Children(xmlDocGetRootElement(doc));
  ASSERT_EQ(data.size(), 1u);
  std::vector<xmlNodePtr> lists = Children(data[0]);
  ASSERT_EQ(lists.size(), 1u);
  xmlNodePtr list = lists[0];

  // Every stored item once, each element a catalogue item, the groups brought by their members.
  std::map<std::string, xmlNodePtr> found;
  // Walks every element under the list depth first without entering Line elements, recording each
  // name; a name seen twice fails.
  std::vector<xmlNodePtr> pending = Children(list);
  while (!pending.empty()) {
    xmlNodePtr n = pending.back();
    pending.pop_back();
    if (Name(n) == "Line") continue;
    EXPECT_TRUE(found.emplace(Name(n), n).second) << Name(n) << " written twice";
    for (xmlNodePtr c : Children(n)) pending.push_back(c);
  }
  std::set<std::string> known;
  for (const auto& e : ChukihyoCatalogue()) known.insert(e.XbrlKey);
  for (const auto& [name, node] : found) EXPECT_TRUE(known.count(name)) << name;
  for (const auto& [key, value] : stored) EXPECT_TRUE(found.count(key)) << key;
  // Group elements are written for their members without being stored themselves, so found exceeds
  // the stored keys.
  EXPECT_EQ(found.size(), stored.size() + 4) << "the related party with its nested group, and the other notes";

  // The text of each Line under the element, or an empty list when the element is missing.
  auto lines = [&](const char* key) {
    std::vector<std::string> texts;
    if (!found.count(key)) return texts;
    for (xmlNodePtr c : Children(found[key])) texts.push_back(Content(c));
    return texts;
  };
  // Texts line by line, an empty line between paragraphs kept.
  for (const char* key : {"ValuationBasisValuationMethodInventories", "DepreciationMethodFixedAssets", "ChangesPresentation"}) {
    SCOPED_TRACE(key);
    // SplitLines of the stored text must equal the Line texts, so each CR LF splits once.
    EXPECT_EQ(lines(key), SplitLines(stored[key]));
    EXPECT_GE(lines(key).size(), 2u);
  }
  // The third line is the empty line between paragraphs.
  EXPECT_EQ(lines("ChangesPresentation").at(2), "");
  // Figures as whole numbers ending in a line break (CR LF in the file, LF once parsed).
  for (const char* key : {"DepreciationTangibleAssets", "NetAssetsPerShare", "NumberSharesIssuanceNewOrdinaryShares"}) {
    SCOPED_TRACE(key);
    // The expectation goes through Amount and FormatHash0, so it rounds the stored figure as the
    // writer does.
    EXPECT_EQ(lines(key), std::vector<std::string>{Amount::Parse(stored[key])->FormatHash0() + "\n"});
  }
  EXPECT_EQ(lines("RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany"),
            std::vector<std::string>{"62.5\n"});
  if (stored.count("RecordDateCashDividend")) {
    std::string date = lines("RecordDateCashDividend").at(0);
    auto d = Date::Encode(StrToIntDef(date.substr(0, 4), 0), StrToIntDef(date.substr(5, 2), 0), StrToIntDef(date.substr(8, 2), 0));
    ASSERT_TRUE(d) << date;
    EXPECT_EQ(std::to_string(d->DateNumber()), stored["RecordDateCashDividend"]);
    EXPECT_EQ(date.substr(10), "\n");
  }
  // Groups: the related party with its nested transactions, the other notes.
  EXPECT_EQ(Name(found["BreakdownRelatedPartyTransactions"]->parent), "ListNotesNonConsolidated");
  EXPECT_EQ(Names(found["BreakdownRelatedPartyTransactions"]),
            (std::vector<std::string>{"NameRelatedParty",
                                      "RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany",
                                      "RelationshipCompanyRelatedParty", "DetailsTransactions",
                                      "TransactionAmountTransactionType", "ItemsTransactions"}));
  EXPECT_EQ(Names(found["ItemsTransactions"]), (std::vector<std::string>{"TransactionType", "TransactionAmount"}));
  EXPECT_EQ(Names(found["ItemsOtherNotes"]), (std::vector<std::string>{"ItemNameOtherNotes", "ItemDescriptionOtherNotes"}));
  EXPECT_EQ(Names(list).front(), "NotesSignificantAccountingPolicy");
  EXPECT_EQ(Names(list).back(), "NotesMaterialSubsequentEvents");

  // GetNote(0) is the first row read; indexes Count and -1 are out of range and give nothing.
  auto note = b.reader.GetNote(0);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->XbrlKey, "NotesSignificantAccountingPolicy");
  EXPECT_EQ(note->Value, stored["NotesSignificantAccountingPolicy"]);
  EXPECT_FALSE(b.reader.GetNote(b.reader.Count));
  EXPECT_FALSE(b.reader.GetNote(-1));
}

// A data set of a version without the notes table has no notes; a notes table that cannot be read
// stops the build instead of leaving the notes out of a file reported as made.
TEST_F(NotesOfDataSet, WithoutTheTableNoNotesButAnUnreadableTableFailsTheRead) {
  std::string folder = *root_ / "older";
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Leave));
  // The copy is made to look like a data set from before the notes table existed.
  DM().IBDatabaseDAT.ExecuteImmediate("DROP TABLE KESSAN_CHUKIHYO_RENDO");
  {
    // Without the table the template still links, but no notes are read and the list is written
    // empty.
    Build b;
    EXPECT_TRUE(b.linked);
    EXPECT_EQ(b.reader.Count, 0);
    EXPECT_EQ(b.Data(), "<DATA><ListNotesNonConsolidated/></DATA>");
  }
  // A table of that name lacking the columns the read selects makes the query fail.
  DM().IBDatabaseDAT.ExecuteImmediate("CREATE TABLE KESSAN_CHUKIHYO_RENDO (FRENDO_ID INTEGER, FXBRL_KEY VARCHAR(128))");
  std::string notesTemplate;
  TChukihyoRendoIO reader;
  // The reader is filled first, to show that a failed read leaves it empty.
  reader.Entries = {ChukihyoCatalogue()[1]};
  reader.Count = 1;
  EXPECT_THROW(LoadNotes(notesTemplate, reader), fb::EFbError);
  EXPECT_EQ(reader.Count, 0);
  EXPECT_TRUE(reader.Entries.empty());
  // The failed read leaves no data transaction open.
  EXPECT_FALSE(DM().IBTransactionDAT.Active());
  // Disconnects the copy; TearDown then frees the data module.
  DM().AccDatDisConnect(folder, db::OnClose::Close);
}

}  // namespace
}  // namespace rendo
