/*
 * Holds the fixed table of individual-note (個別注記表) items and turns it once into the shared list
 * that ChukihyoCatalogue returns. Each row gives an entry number, a hyphenated key, a repeat
 * depth, an element name, a value-type word and a caption. BuildCatalogue copies these fields and
 * derives each entry's nesting level and parent key from the hyphens in its key. The list is built
 * on the first call and then shared: inspect_render reads its element names, captions and value
 * types to label and classify note elements.
 */
#include "linkage/notes_catalogue.h"

#include <iterator>
#include <string_view>

namespace rendo {

namespace {

// One row of the fixed table, with plain C strings so that the table can be constexpr.
// BuildCatalogue copies each row into a TChukihyoRendoRec.
struct CatalogueRow {
  // Copied to EntryNo. In the table these numbers rise by one per row, from 0.
  int32_t no;
  // The hyphenated note key, such as "ID-0-2-1". The number of hyphens after "ID-0" gives the
  // nesting level, and cutting off the last segment gives the parent key.
  const char* key;
  // Copied to RepeatDepth. The table uses 0 for the root row and 1 to 3 below it; depth 2 and 3
  // mark the items under group rows such as 内訳 or その他.
  int32_t depth;
  // The element name that linkage files use for this note. It is the key by which inspect_render
  // finds the caption and value type.
  const char* element;
  // A word naming the kind of value, such as 文字, 金額, 株, 日付, 割合 or －. inspect_render turns only
  // kNoteAmount and kNoteShares into numeric kinds and shows every other type as text.
  const char* type;
  // The Japanese caption that labels the element. It is copied to Caption.
  const char* caption;
};

// The note items: number, key, repeat depth, element, value type, caption.
constexpr CatalogueRow kCatalogue[] = {
    {0, "ID-0", 0, "ListNotesNonConsolidated", "－", "個別注記表"},
    {1, "ID-0-1", 1, "NotesGoingConcernAssumption", "文字", "継続企業の前提に関する注記"},
    {2, "ID-0-2", 1, "NotesSignificantAccountingPolicy", "文字", "重要な会計方針に係る事項に関する注記"},
    {3, "ID-0-2-1", 1, "ValuationBasisValuationMethodAssets", "文字", "資産の評価基準及び評価方法"},
    {4, "ID-0-2-1-1", 1, "ValuationBasisValuationMethodMarketableSecurities", "文字", "有価証券の評価基準及び評価方法"},
    {5, "ID-0-2-1-2", 1, "ValuationBasisValuationMethodInventories", "文字", "たな卸資産の評価基準及び評価方法"},
    {6, "ID-0-2-2", 1, "DepreciationMethodFixedAssets", "文字", "固定資産の減価償却の方法"},
    {7, "ID-0-2-3", 1, "RecordingBasisReserves", "文字", "引当金の計上基準"},
    {8, "ID-0-2-4", 1, "RecordingBasisRevenueExpense", "文字", "収益及び費用の計上基準"},
    {9, "ID-0-2-5", 1, "OtherSignificantMattersFundamentalsPreparingFinancialStatements", "文字", "その他計算書類の作成のための基本となる重要な事項"},
    {10, "ID-0-2-5-1", 1, "InclusionInterestExpenseAcquisitionCost", "文字", "金利の取得原価算入"},
    {11, "ID-0-2-5-2", 1, "SignificantAccountingPoliciesOther", "－", "その他"},
    {12, "ID-0-2-5-2-1", 2, "SignificantAccountingPoliciesItemName", "文字", "項目名"},
    {13, "ID-0-2-5-2-2", 2, "SignificantAccountingPoliciesDescription", "文字", "内容"},
    {14, "ID-0-2-6", 1, "ChangesAccountingPrincipleProcedure", "文字", "会計処理の原則又は手続の変更"},
    {15, "ID-0-2-7", 1, "ChangesPresentation", "文字", "表示方法の変更"},
    {16, "ID-0-3", 1, "NoteBalanceSheet", "文字", "貸借対照表に関する注記"},
    {17, "ID-0-3-1", 1, "PledgedAssets", "文字", "担保資産及び担保付債務"},
    {18, "ID-0-3-2", 1, "AllowanceDoubtfulAccountsDeductedDirectlyAssets", "文字", "資産の部から直接控除した貸倒引当金"},
    {19, "ID-0-3-2-1", 1, "AllowanceDoubtfulAccountsDeductedDirectlyCurrentAssets", "金額", "流動資産"},
    {20, "ID-0-3-2-2", 1, "AllowanceDoubtfulAccountsDeductedDirectlyLongTermInvestments", "金額", "投資その他の資産"},
    {21, "ID-0-3-3", 1, "DepreciationTangibleAssets", "金額", "有形固定資産の減価償却累計額"},
    {22, "ID-0-3-4", 1, "AmountGuaranties", "金額", "保証債務額"},
    {23, "ID-0-3-5", 1, "AmountNotesReceivableDiscounted", "金額", "受取手形割引高"},
    {24, "ID-0-3-6", 1, "AmountNotesReceivableEndorsed", "金額", "受取手形裏書譲渡高"},
    {25, "ID-0-3-7", 1, "MaterialCompensationObligationDamageLitigation", "文字", "重要な係争事件に係る損害賠償義務"},
    {26, "ID-0-3-8", 1, "CircumstanceDoubtfulLoan", "文字", "不良債権の状況"},
    {27, "ID-0-3-9", 1, "DishonoredNotesNotesPayable", "金額", "受取手形中の不渡手形"},
    {28, "ID-0-3-10", 1, "MonetaryReceivablesPayablesAffiliates", "文字", "関係会社に対する金銭債権・金銭債務"},
    {29, "ID-0-3-10-1", 1, "MonetaryReceivablesPayablesAffiliatesDetails", "－", "内訳"},
    {30, "ID-0-3-10-1-1", 2, "MonetaryReceivablesPayablesAffiliatesAccountName", "文字", "科目名"},
    {31, "ID-0-3-10-1-2", 2, "MonetaryReceivablesPayablesAffiliatesAmount", "金額", "金額"},
    {32, "ID-0-3-11", 1, "MonetaryReceivablesPayablesDirectors", "文字", "取締役等に対する金銭債権・金銭債務"},
    {33, "ID-0-3-11-1", 1, "MonetaryReceivablesDirectors", "金額", "金銭債権"},
    {34, "ID-0-3-11-2", 1, "MonetaryPayablesDirectors", "金額", "金銭債務"},
    {35, "ID-0-3-12", 1, "ParentCompanySecuritiesMarketableSecurities", "金額", "有価証券中の親会社株式"},
    {36, "ID-0-3-13", 1, "RecoverableInventoriesEtc", "文字", "回復の見込みがあるたな卸資産等"},
    {37, "ID-0-3-14", 1, "SignificantOwnershipReservedAssets", "文字", "重要な所有権留保資産"},
    {38, "ID-0-3-15", 1, "RevaluationLandBusiness", "文字", "事業用土地の再評価"},
    {39, "ID-0-3-16", 1, "RevenueReserveSpecialLaw", "文字", "特別法上の準備金等"},
    {40, "ID-0-3-17", 1, "AdvancedDepreciation", "文字", "圧縮記帳"},
    {41, "ID-0-3-18", 1, "NotesReceivablesNotesPayablesMaturedAtClosingDate", "文字", "期末日満期手形"},
    {42, "ID-0-3-18-1", 1, "AccountingMethodNotesReceivablesNotesPayablesMaturedClosingDate", "文字", "期末日満期手形の会計処理"},
    {43, "ID-0-3-18-2", 1, "NotesReceivablesNotesPayablesMaturedAtClosingDateNotesReceivables", "金額", "受取手形"},
    {44, "ID-0-3-18-3", 1, "NotesReceivablesNotesPayablesMaturedAtClosingDateNotesPayables", "金額", "支払手形"},
    {45, "ID-0-3-19", 1, "AccountingMethodConsumptionTaxes", "文字", "消費税及び地方消費税の会計処理"},
    {46, "ID-0-3-20", 1, "OthersNotesBalanceSheet", "－", "その他貸借対照表に関する注記"},
    {47, "ID-0-3-20-1", 2, "OthersNotesBalanceSheetItemName", "文字", "項目名"},
    {48, "ID-0-3-20-2", 2, "OthersNotesBalanceSheetDescription", "文字", "内容"},
    {49, "ID-0-4", 1, "NoteIncomeStatement", "文字", "損益計算書に関する注記"},
    {50, "ID-0-4-1", 1, "TransactionsAffiliates", "文字", "関係会社との取引に係るもの"},
    {51, "ID-0-4-1-1", 1, "SalesAffiliates", "金額", "売上高"},
    {52, "ID-0-4-1-2", 1, "PurchaseAffiliates", "金額", "仕入高"},
    {53, "ID-0-4-1-3", 1, "OtherOperatingTransactionsAffiliates", "金額", "その他の営業取引高"},
    {54, "ID-0-4-1-4", 1, "NonoperatingTransactionsAffiliates", "金額", "営業取引以外の取引高"},
    {55, "ID-0-4-2", 1, "ValuationLossDeductedClosingInventories", "文字", "期末たな卸高から控除した評価損"},
    {56, "ID-0-4-2-1", 1, "ValuationLossDeductedClosingInventoriesDetails", "－", "内訳"},
    {57, "ID-0-4-2-1-1", 2, "ValuationLossDeductedClosingInventoriesItemName", "文字", "項目名"},
    {58, "ID-0-4-2-1-2", 2, "ValuationLossDeductedClosingInventoriesAmount", "金額", "金額"},
    {59, "ID-0-4-3", 1, "IncomeTaxesPastYear", "文字", "過年度法人税等"},
    {60, "ID-0-4-4", 1, "OtherNotesIncomeStatement", "－", "その他の損益計算書注記項目"},
    {61, "ID-0-4-4-1", 2, "OtherNotesIncomeStatementItemName", "文字", "項目名"},
    {62, "ID-0-4-4-2", 2, "OtherNotesIncomeStatementDescription", "文字", "内容"},
    {63, "ID-0-5", 1, "NotesStatementChangesNetAssets", "文字", "株主資本等変動計算書に関する注記"},
    {64, "ID-0-5-1", 1, "MattersTypesTotalNumberSharesIssued", "文字", "発行済株式の種類及び総数に関する事項"},
    {65, "ID-0-5-1-1", 1, "SharesIssued", "文字", "発行済株式"},
    {66, "ID-0-5-1-1-1", 1, "IssuanceNewOrdinaryShares", "文字", "普通株式（発行済株式）"},
    {67, "ID-0-5-1-1-1-1", 1, "NumberSharesIssuanceNewOrdinaryShares-P", "株", "前期末株式数（発行済普通株式）"},
    {68, "ID-0-5-1-1-1-2", 1, "NumberSharesIncreasedDuringPeriodIssuanceNewOrdinaryShares", "株", "当期増加株式数（発行済普通株式）"},
    {69, "ID-0-5-1-1-1-3", 1, "NumberSharesDecreasedDuringPeriodIssuanceNewOrdinaryShares", "株", "当期減少株式数（発行済普通株式）"},
    {70, "ID-0-5-1-1-1-4", 1, "NumberSharesIssuanceNewOrdinaryShares", "株", "当期末株式数（発行済普通株式）"},
    {71, "ID-0-5-1-1-1-5", 1, "RemarksIssuanceNewOrdinaryShares", "文字", "摘要（発行済普通株式）"},
    {72, "ID-0-5-1-1-2", 1, "IssuanceNewPreferenceShares", "文字", "優先株式（発行済株式）"},
    {73, "ID-0-5-1-1-2-1", 1, "NumberSharesEndPreviousPeriodIssuanceNewPreferenceShares-P", "株", "前期末株式数（発行済優先株式）"},
    {74, "ID-0-5-1-1-2-2", 1, "NumberSharesIncreasedDuringPeriodIssuanceNewPreferenceShares", "株", "当期増加株式数（発行済優先株式）"},
    {75, "ID-0-5-1-1-2-3", 1, "NumberSharesDecreasedDuringPeriodIssuanceNewPreferenceShares", "株", "当期減少株式数（発行済優先株式）"},
    {76, "ID-0-5-1-1-2-4", 1, "NumberSharesEndPreviousPeriodIssuanceNewPreferenceShares", "株", "当期末株式数（発行済優先株式）"},
    {77, "ID-0-5-1-1-2-5", 1, "RemarksIssuanceNewPreferenceShares", "文字", "摘要（発行済優先株式）"},
    {78, "ID-0-5-1-1-3", 1, "TotalSharesIssued", "文字", "合計（発行済株式）"},
    {79, "ID-0-5-1-1-3-1", 1, "NumberSharesEndPreviousPeriodTotalSharesIssued-P", "株", "前期末株式数（発行済株式）"},
    {80, "ID-0-5-1-1-3-2", 1, "NumberSharesIncreasedDuringPeriodTotalSharesIssued", "株", "当期増加株式数（発行済株式）"},
    {81, "ID-0-5-1-1-3-3", 1, "NumberSharesDecreasedDuringPeriodTotalSharesIssued", "株", "当期減少株式数（発行済株式）"},
    {82, "ID-0-5-1-1-3-4", 1, "NumberSharesEndPreviousPeriodTotalSharesIssued", "株", "当期末株式数（発行済株式）"},
    {83, "ID-0-5-1-1-3-5", 1, "RemarksTotalSharesIssued", "文字", "摘要（発行済株式）"},
    {84, "ID-0-5-2", 1, "MattersTypesTotalNumberTreasuryStock", "文字", "自己株式の種類及び株式数に関する事項"},
    {85, "ID-0-5-2-1", 1, "TreasuryStockTypesTotalNumber", "文字", "自己株式（種類及び株式数）"},
    {86, "ID-0-5-2-1-1", 1, "TreasuryOrdinaryShares", "文字", "普通株式（自己株式）"},
    {87, "ID-0-5-2-1-1-1", 1, "NumberSharesTreasuryOrdinaryShares-P", "株", "前期末株式数（自己株式）"},
    {88, "ID-0-5-2-1-1-2", 1, "NumberSharesIncreasedDuringPeriodTreasuryOrdinaryShares", "株", "当期増加株式数（自己株式）"},
    {89, "ID-0-5-2-1-1-3", 1, "NumberSharesDecreasedDuringPeriodTreasuryOrdinaryShares", "株", "当期減少株式数（自己株式）"},
    {90, "ID-0-5-2-1-1-4", 1, "NumberSharesTreasuryOrdinaryShares", "株", "当期末株式数（自己株式）"},
    {91, "ID-0-5-2-1-1-5", 1, "RemarksTreasuryOrdinaryShares", "文字", "摘要（自己株式）"},
    {92, "ID-0-5-2-1-2", 1, "TotalTreasuryOrdinaryShares", "文字", "合計"},
    {93, "ID-0-5-2-1-2-1", 1, "NumberSharesTotalTreasuryOrdinaryShares-P", "株", "前期末株式数"},
    {94, "ID-0-5-2-1-2-2", 1, "NumberSharesIncreasedDuringPeriodTotalTreasuryOrdinaryShares", "株", "当期増加株式数"},
    {95, "ID-0-5-2-1-2-3", 1, "NumberSharesDecreasedDuringPeriodTotalTreasuryOrdinaryShares", "株", "当期減少株式数"},
    {96, "ID-0-5-2-1-2-4", 1, "NumberSharesTotalTreasuryOrdinaryShares", "株", "当期末株式数"},
    {97, "ID-0-5-2-1-2-5", 1, "RemarksTotalTreasuryOrdinaryShares", "文字", "摘要"},
    {98, "ID-0-5-3", 1, "MattersSubscriptionRightsSharesTreasurySubscriptionRightsShares", "文字", "新株予約権及び自己新株予約権に関する事項"},
    {99, "ID-0-5-3-1", 1, "BreakdownSubscriptionRightsShares", "－", "新株予約権の内訳"},
    {100, "ID-0-5-3-1-1", 2, "TypeStocksPurposeSubscriptionRightsShares", "文字", "新株予約権の目的となる株式の種類"},
    {101, "ID-0-5-3-1-2", 2, "NumberSharesPurposeSubscriptionRightsShares", "文字", "新株予約権の目的となる株式の数"},
    {102, "ID-0-5-3-1-2-1", 2, "NumberSharesEndPreviousPeriodSubscriptionRightsShares-P", "株", "前期末株式数"},
    {103, "ID-0-5-3-1-2-2", 2, "NumberSharesIncreasedDuringPeriodSubscriptionRightsShares", "株", "当期増加株式数"},
    {104, "ID-0-5-3-1-2-3", 2, "NumberSharesDecreasedDuringPeriodSubscriptionRightsShares", "株", "当期減少株式数"},
    {105, "ID-0-5-3-1-2-4", 2, "NumberSharesEndPreviousPeriodSubscriptionRightsShares", "株", "当期末株式数"},
    {106, "ID-0-5-3-1-3", 2, "SubscriptionRightsSharesBalanceEndCurrentPeriod", "金額", "期末残高（新株予約権）"},
    {107, "ID-0-5-3-1-4", 2, "RemarksSubscriptionRightsShares", "文字", "摘要"},
    {108, "ID-0-5-3-2", 1, "MattersTreasurySubscriptionRightsShares", "文字", "自己新株予約権に関する事項"},
    {109, "ID-0-5-3-2-1", 1, "TypeStocksPurposeTreasurySubscriptionRightsShares", "文字", "新株予約権の目的となる株式の種類"},
    {110, "ID-0-5-3-2-2", 1, "NumberSharesPurposeTreasurySubscriptionRightsShares", "株", "新株予約権の目的となる株式の数"},
    {111, "ID-0-5-3-2-3", 1, "TreasurySubscriptionRightsSharesBalanceEndCurrentPeriod", "金額", "新株予約権の当期末残高"},
    {112, "ID-0-5-4", 1, "MattersDividends", "文字", "配当に関する事項"},
    {113, "ID-0-5-4-1", 1, "InCaseCashDividend", "文字", "配当財産が金銭の場合"},
    {114, "ID-0-5-4-1-1", 1, "ItemsCashDividendTypeStocks", "－", "金銭配当の株式の種類別内訳"},
    {115, "ID-0-5-4-1-1-1", 1, "TypeStocksCashDividend", "文字", "株式の種類"},
    {116, "ID-0-5-4-1-1-2", 1, "ResolutionCashDividend", "文字", "決議"},
    {117, "ID-0-5-4-1-1-3", 1, "TotalDividendCashDividend", "金額", "配当金の総額"},
    {118, "ID-0-5-4-1-1-4", 1, "DividendsPerShareCashDividend", "金額", "1株当たり配当額"},
    {119, "ID-0-5-4-1-1-5", 1, "RecordDateCashDividend", "日付", "基準日"},
    {120, "ID-0-5-4-1-1-6", 1, "EffectiveDateCashDividend", "日付", "効力発生日"},
    {121, "ID-0-5-4-2", 1, "InCasePropertyDividend", "文字", "配当財産が金銭以外の場合"},
    {122, "ID-0-5-4-2-1", 1, "ItemsPropertyDividendTypeStocks", "－", "非金銭配当の株式の種類別内訳"},
    {123, "ID-0-5-4-2-1-1", 1, "TypeStocksPropertyDividend", "文字", "株式の種類"},
    {124, "ID-0-5-4-2-1-2", 1, "ResolutionPropertyDividend", "文字", "決議"},
    {125, "ID-0-5-4-2-1-3", 1, "TypeDividendProperty", "文字", "配当財産の種類"},
    {126, "ID-0-5-4-2-1-4", 1, "BookValueDividendProperty", "金額", "配当財産の帳簿価額"},
    {127, "ID-0-5-4-2-1-5", 1, "DividendsPerSharePropertyDividend", "金額", "1株当たり配当額"},
    {128, "ID-0-5-4-2-1-6", 1, "RecordDatePropertyDividend", "日付", "基準日"},
    {129, "ID-0-5-4-2-1-7", 1, "EffectiveDatePropertyDividend", "日付", "効力発生日"},
    {130, "ID-0-5-4-3", 1, "DividendsWhichEffectiveDatesAreAfterPeriodDividendsWhichRecordDatesArePeriod", "文字", "基準日が当期に属する配当のうち、配当の効力発生日が翌期となるもの"},
    {131, "ID-0-5-4-3-2", 1, "FundsDividendAfterPeriod", "文字", "配当の原資"},
    {132, "ID-0-5-4-3-3", 1, "InCaseCashDividendAfterPeriod", "文字", "配当財産が金銭の場合"},
    {133, "ID-0-5-4-3-3-1", 1, "ItemsCashDividendAfterPeriodTypeStocks", "－", "株式の種類別内訳"},
    {134, "ID-0-5-4-3-3-1-1", 1, "TypeStocksCashDividendAfterPeriod", "文字", "株式の種類"},
    {135, "ID-0-5-4-3-3-1-2", 1, "ResolutionCashDividendAfterPeriod", "文字", "決議"},
    {136, "ID-0-5-4-3-3-1-3", 1, "TotalDividendCashDividendAfterPeriod", "金額", "配当金の総額"},
    {137, "ID-0-5-4-3-3-1-4", 1, "DividendsPerShareCashDividendAfterPeriod", "金額", "1株当たり配当額"},
    {138, "ID-0-5-4-3-3-1-5", 1, "RecordDateCashDividendAfterPeriod", "日付", "基準日"},
    {139, "ID-0-5-4-3-3-1-6", 1, "EffectiveDateCashDividendAfterPeriod", "日付", "効力発生日"},
    {140, "ID-0-5-4-3-4", 1, "InCasePropertyDividendAfterPeriod", "文字", "配当財産が金銭以外の場合"},
    {141, "ID-0-5-4-3-4-1", 1, "ItemsPropertyDividendAfterPeriodTypeStocks", "－", "非金銭配当の株式の種類別内訳"},
    {142, "ID-0-5-4-3-4-1-1", 1, "TypeStocksPropertyDividendAfterPeriod", "文字", "株式の種類"},
    {143, "ID-0-5-4-3-4-1-2", 1, "ResolutionPropertyDividendAfterPeriod", "文字", "決議"},
    {144, "ID-0-5-4-3-4-1-3", 1, "TypeDividendPropertyAfterPeriod", "文字", "配当財産の種類"},
    {145, "ID-0-5-4-3-4-1-4", 1, "BookValueDividendPropertyAfterPeriod", "金額", "配当財産の帳簿価額"},
    {146, "ID-0-5-4-3-4-1-5", 1, "DividendsPerSharePropertyDividendAfterPeriod", "金額", "1株当たり配当額"},
    {147, "ID-0-5-4-3-4-1-6", 1, "RecordDatePropertyDividendAfterPeriod", "日付", "基準日"},
    {148, "ID-0-5-4-3-4-1-7", 1, "EffectiveDatePropertyDividendAfterPeriod", "日付", "効力発生日"},
    {149, "ID-0-6", 1, "NotesTaxEffectAccounting", "文字", "税効果会計に関する注記"},
    {150, "ID-0-6-1", 1, "MajorCauseDeferredTaxAssets", "文字", "繰延税金資産の発生の主な原因"},
    {151, "ID-0-6-2", 1, "MajorCauseDeferredTaxLiabilities", "文字", "繰延税金負債の発生の主な原因"},
    {152, "ID-0-7", 1, "NotesFixedAssetsUsingFinanceLease", "文字", "リースにより使用する固定資産に関する注記"},
    {153, "ID-0-7-1", 1, "EquivalentValueAcquisitionValueEndPeriod", "文字", "事業年度の末日における取得原価相当額"},
    {154, "ID-0-7-2", 1, "EquivalentValueAccumulatedDepreciationEndPeriod", "文字", "事業年度の末日における減価償却累計額相当額"},
    {155, "ID-0-7-3", 1, "EquivalentValueUnexpiredLeasePaymentEndPeriod", "文字", "事業年度の末日における未経過リース料相当額"},
    {156, "ID-0-7-4", 1, "OtherSignificantMattersLeasedAssets", "文字", "その他リース物件に係る重要な事項"},
    {157, "ID-0-8", 1, "NotesRelatedPartyTransactions", "文字", "関連当事者との取引に関する注記"},
    {158, "ID-0-8-1", 1, "BreakdownRelatedPartyTransactions", "－", "関連当事者との取引の内訳"},
    {159, "ID-0-8-1-1", 2, "NameRelatedParty", "文字", "関連当事者の名称又は氏名"},
    {160, "ID-0-8-1-2", 2, "RatioVotingRightsOwnedCompanyTotalVotingRightsOwnedAllShareholdersRelatedParty", "割合", "関連当事者の総株主の議決権の総数に占める会社が有する議決権の数の割合"},
    {161, "ID-0-8-1-3", 2, "RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany", "割合", "会社の総株主の議決権の総数に占める関連当事者が有する議決権の数の割合"},
    {162, "ID-0-8-1-4", 2, "RelationshipCompanyRelatedParty", "文字", "会社と関連当事者との関係"},
    {163, "ID-0-8-1-5", 2, "DetailsTransactions", "文字", "取引の内容"},
    {164, "ID-0-8-1-6", 2, "TransactionAmountTransactionType", "文字", "取引の種類別の取引金額"},
    {165, "ID-0-8-1-6-1", 2, "ItemsTransactions", "－", "取引内訳"},
    {166, "ID-0-8-1-6-1-1", 3, "TransactionType", "文字", "取引の種類"},
    {167, "ID-0-8-1-6-1-2", 3, "TransactionAmount", "金額", "取引金額"},
    {168, "ID-0-8-1-7", 2, "TransactionTermsDecisionPolicyTransactionTerms", "文字", "取引条件及び取引条件の決定方針"},
    {169, "ID-0-8-1-8", 2, "EndingBalancesMajorItemsReceivablesPayablesTransactions", "文字", "取引により発生した債権又は債務に係る主な項目別の当該事業年度の末日における残高"},
    {170, "ID-0-8-1-9", 2, "ChangesTransactionTerms", "文字", "取引条件の変更"},
    {171, "ID-0-9", 1, "NotesPerShareInformation", "文字", "1株当たり情報に関する注記"},
    {172, "ID-0-9-1", 1, "NetAssetsPerShare", "金額", "1株当たりの純資産額"},
    {173, "ID-0-9-2", 1, "NetIncomeNetLossPerShare", "金額", "1株当たりの当期純利益金額又は当期純損失金額"},
    {174, "ID-0-10", 1, "NotesMaterialSubsequentEvents", "文字", "重要な後発事象に関する注記"},
    {175, "ID-0-11", 1, "NotesConsolidatedDividendRestrictionsAppliedCompany", "文字", "連結配当規制適用会社に関する注記"},
    {176, "ID-0-12", 1, "ItemsOtherNotes", "－", "その他の注記"},
    {177, "ID-0-12-1", 2, "ItemNameOtherNotes", "文字", "項目名"},
    {178, "ID-0-12-2", 2, "ItemDescriptionOtherNotes", "文字", "内容"},
};

// Builds the list in the table's order, one record per row, so that entries keep their table
// positions.
TChukihyoRendoList BuildCatalogue() {
  TChukihyoRendoList list;
  // Reserves space for the exact row count, so the emplace_back calls below never reallocate.
  list.reserve(std::size(kCatalogue));
  for (const CatalogueRow& row : kCatalogue) {
    // Each record is value-initialised by emplace_back() and filled in place. NoteLevel is then
    // counted up from that starting value.
    TChukihyoRendoRec& e = list.emplace_back();
    e.EntryNo = row.no;
    e.NoteKey = row.key;
    e.RepeatDepth = row.depth;
    e.XbrlKey = row.element;
    e.ValueType = row.type;
    e.Caption = row.caption;
    std::string_view key = row.key;
    // The search starts at index 3 to step over the hyphen in the "ID-" prefix. It then counts
    // every later hyphen. For example, "ID-0" has none and gets level 0, "ID-0-1" gets 1, and
    // "ID-0-2-5-2-1" has hyphens at 4, 6, 8 and 10 and gets 4.
    for (size_t p = key.find('-', 3); p != std::string_view::npos; p = key.find('-', p + 1)) ++e.NoteLevel;
    // The parent key is the key up to its last hyphen, so "ID-0-2-5-2-1" has the parent
    // "ID-0-2-5-2" and "ID-0-1" has the parent "ID-0". The root "ID-0" is level 0 and keeps the
    // ParentKey that the fresh record was given.
    if (e.NoteLevel > 0) e.ParentKey = std::string(key.substr(0, key.rfind('-')));
  }
  return list;
}

}  // namespace

// Returns a reference to one list that lives for the rest of the program, so callers may keep
// pointers into it. Both maps in inspect_render are built from it.
const TChukihyoRendoList& ChukihyoCatalogue() {
  // A function-local static: the first caller builds it, concurrent first calls wait for that
  // build to finish, and every later call returns the same object without rebuilding.
  static const TChukihyoRendoList catalogue = BuildCatalogue();
  return catalogue;
}

}  // namespace rendo
