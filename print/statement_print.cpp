#include "print/statement_print.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "linkage/inspect_command.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/translation.h"

namespace rendo::wizard {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const QColor kRule(170, 170, 170);
const QColor kFaultText(176, 0, 0);
const QColor kCleanText(0, 110, 40);
const QColor kFootText(90, 90, 90);

// Millimetres of the page's furniture.
constexpr double kHeaderHeight = 27, kFooterHeight = 9, kRowPadding = 0.8, kCellGap = 2, kIndent = 4;
constexpr double kAmountOnly = 42, kAmountBeside = 30;
constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

struct Fonts {
  QFont body, bold, title, head, small;
  explicit Fonts(const QString& family) : body(family), bold(family), title(family), head(family), small(family) {
    body.setPointSizeF(9);
    bold.setPointSizeF(9);
    bold.setBold(true);
    title.setPointSizeF(14);
    title.setBold(true);
    head.setPointSizeF(9.5);
    small.setPointSizeF(7.5);
  }
};

// The columns of one table, in device units: the label from 0, the amount, then the text.
struct Columns {
  bool texts = false;
  double label = 0, amountX = 0, amount = 0, textX = 0, text = 0;
};

// One thing placed in a page's body: a row of the table, or a paragraph (the checks' outcome, a fault,
// the notice of an empty table) across the whole width.
struct Block {
  int row = -1;
  std::string paragraph;
  QColor colour = Qt::black;
  double y = 0, height = 0;
  bool repeated = false;  // a group's heading again on top of a page its rows go on to
};

struct Page {
  size_t table = 0;
  bool continued = false;
  std::vector<Block> blocks;
};

// A table as it goes on paper: the preview's rows with the total lines added, each row marked when
// it is a total (bold, ruled above).
struct PaperTable {
  std::string Title;
  std::vector<PreviewRow> Rows;
  std::vector<char> Total;
  std::string Empty = "この表に連動する項目はありません。";  // said when it has no rows
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Whole yen of a figure as the tables show it ("-1,234"); the empty text is 0; nothing for a text.
std::optional<long long> Yen(const std::string& value) {
  std::string digits;
  for (char c : value)
    if (c != ',') digits += c;
  if (digits.empty()) return 0;
  size_t at = digits[0] == '-' ? 1 : 0;
  if (at == digits.size() || digits.size() > 18) return std::nullopt;
  for (size_t i = at; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
  return std::stoll(digits);
}

// The sum; nothing when either is nothing or it would overflow.
std::optional<long long> Plus(std::optional<long long> a, std::optional<long long> b) {
  long long sum = 0;
  if (!a || !b || __builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
  return sum;
}

std::string Grouped(std::optional<long long> yen) { return yen ? WithThousands(std::to_string(*yen)) : "―"; }

// The balance sheet with the lines an accountant adds up: 資産合計 after the assets, 負債合計 after
// the liabilities, 純資産合計 after the net assets and 負債純資産合計 at the end. A section's total is
// the sum of the figures directly under its heading (the groups' amounts, the items); the net-asset
// items named "…合計" are subtotals of the items above them and are not added again.
void AddBalanceTotals(PaperTable& t) {
  struct Section {
    const char* element;
    const char* total;
  };
  static const Section kSections[] = {{"Assets", "資産合計"}, {"Liabilities", "負債合計"}, {"NetAssets", "純資産合計"}};
  std::vector<PreviewRow> rows;
  std::vector<char> total;
  auto add = [&](const std::string& label, std::optional<long long> yen) {
    rows.push_back({0, label, Grouped(yen), true, false, "", ""});
    total.push_back(1);
  };
  // The right side: liabilities plus net assets, a section that is not there counting as 0.
  std::optional<long long> right = 0;
  bool anyRight = false;
  for (size_t i = 0; i < t.Rows.size();) {
    const PreviewRow& head = t.Rows[i];
    const Section* section = nullptr;
    for (const auto& s : kSections)
      if (head.Depth == 0 && head.Element == s.element) section = &s;
    size_t end = i + 1;
    while (end < t.Rows.size() && t.Rows[end].Depth > 0) ++end;
    std::optional<long long> sum = 0;
    for (size_t k = i; k < end; ++k) {
      rows.push_back(t.Rows[k]);
      total.push_back(0);
      const PreviewRow& r = t.Rows[k];
      if (!section || r.Depth != 1 || EndsWith(r.Label, "合計")) continue;
      sum = Plus(sum, Yen(r.Value));
    }
    if (section) {
      add(section->total, sum);
      if (section != &kSections[0]) {
        anyRight = true;
        right = Plus(right, sum);
      }
    }
    i = end;
  }
  if (anyRight) add("負債純資産合計", right);
  t.Rows = std::move(rows);
  t.Total = std::move(total);
}

// The profit stages of the income statement, printed as total lines.
bool ProfitStage(const PreviewRow& r) {
  static const std::set<std::string> kStages = {"GrossProfit", "OperatingIncome", "OrdinaryIncome",
                                                "IncomeBeforeIncomeTaxes", "NetIncome"};
  return r.Depth == 0 && kStages.count(r.Element) > 0;
}

// A line of the income statement or the cost statement that its statement subtracts although the
// file carries it as a positive amount: sales returns and allowances, closing inventories (the cost
// statement's group 期末仕掛品たな卸高 with its item), transfers to other accounts.
bool Deduction(const PreviewRow& r) {
  for (const char* word : {"値引", "戻り", "割戻", "返品", "他勘定振替"})
    if (Contains(r.Label, word)) return true;
  return StartsWith(r.Label, "期末") && (Contains(r.Label, "棚卸") || Contains(r.Label, "たな卸"));
}

// The text of an amount on paper: △ in place of the minus sign; a deduction with △ before its size
// whatever sign the file gives it.
std::string PaperAmount(const std::string& value, bool deduction) {
  if (StartsWith(value, "-")) return "△" + value.substr(1);
  if (deduction && value != "0" && Yen(value)) return "△" + value;
  return value;
}

// The paper's form of a table: amounts with △, and the total lines of the balance sheet, the income
// statement and the cost statement (its cost of finished goods, a line of its own at the end).
PaperTable ToPaper(const PreviewTable& t) {
  PaperTable p{t.Title, t.Rows, std::vector<char>(t.Rows.size(), 0)};
  if (t.Element == "BalanceSheet") AddBalanceTotals(p);
  bool profitAndLoss = t.Element == "IncomeStatement" || t.Element == "ScheduleCostGoodsManufactured";
  for (size_t i = 0; i < p.Rows.size(); ++i) {
    PreviewRow& r = p.Rows[i];
    if (t.Element == "IncomeStatement" && ProfitStage(r)) p.Total[i] = 1;
    if (t.Element == "ScheduleCostGoodsManufactured" && r.Depth == 0 && r.Element == "Item") p.Total[i] = 1;
    if (r.Number) r.Value = PaperAmount(r.Value, profitAndLoss && Deduction(r));
  }
  return p;
}

class Layout {
 public:
  Layout(const PreviewModel& model, const std::vector<PaperTable>& tables, QPagedPaintDevice& device, const Fonts& fonts)
      : model_(model), tables_(tables), device_(device), fonts_(fonts), dpi_(device.logicalDpiY()) {
    width_ = device.width();
    body_ = device.height() - Mm(kHeaderHeight + kFooterHeight);
    if (width_ <= Mm(60) || body_ <= Mm(40)) throw EStatementPrint("用紙が小さすぎて印刷できません。");
  }

  double Mm(double mm) const { return mm * dpi_ / 25.4; }

  Columns ColumnsOf(const PaperTable& table) const {
    Columns c;
    bool amounts = false;
    for (const auto& r : table.Rows) {
      amounts = amounts || r.Number;
      c.texts = c.texts || (!r.Number && !r.Value.empty());
    }
    if (c.texts && !amounts) {
      c.label = width_ * 0.4;
    } else {
      c.amount = Mm(c.texts ? kAmountBeside : kAmountOnly);
      c.label = c.texts ? width_ * 0.36 : width_ - c.amount;
    }
    c.amountX = c.label;
    c.textX = c.label + c.amount;
    c.text = c.texts ? width_ - c.textX : 0;
    return c;
  }

  double TextHeight(const QFont& font, double width, const std::string& text) const {
    QFontMetricsF metrics(font, &device_);
    if (text.empty() || width <= 0) return metrics.height();
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), kWrap, Q(text)).height();
  }

  double RowHeight(const PreviewRow& r, const Columns& c, bool repeated = false) const {
    const QFont& font = r.Heading ? fonts_.bold : fonts_.body;
    double h = TextHeight(font, LabelWidth(r, c), LabelText(r, repeated));
    if (!repeated && !r.Number && c.texts) h = std::max(h, TextHeight(font, c.text - Mm(kCellGap), r.Value));
    return h + 2 * Mm(kRowPadding);
  }

  double LabelWidth(const PreviewRow& r, const Columns& c) const {
    return std::max(Mm(10), c.label - Mm(kIndent) * r.Depth - Mm(kCellGap));
  }
  static std::string LabelText(const PreviewRow& r, bool repeated = false) {
    return (r.FaultText.empty() ? "" : "※") + r.Label + (repeated ? "（続き）" : "");
  }

  // The headings the row stands under, outermost first.
  static std::vector<size_t> Headings(const PaperTable& table, size_t row) {
    std::vector<size_t> chain;
    int depth = table.Rows[row].Depth;
    for (size_t k = row; k-- > 0 && depth > 0;) {
      if (table.Rows[k].Depth >= depth) continue;
      chain.insert(chain.begin(), k);
      depth = table.Rows[k].Depth;
    }
    return chain;
  }

  std::vector<Page> Pages() const {
    std::vector<Page> pages;
    for (size_t t = 0; t < tables_.size(); ++t) {
      const PaperTable& table = tables_[t];
      Columns columns = ColumnsOf(table);
      pages.push_back({t, false, {}});
      double y = 0;
      // keep: room asked for below the block too (a group's heading stays with its first row).
      auto put = [&](Block b) {
        b.y = y;
        y += b.height;
        pages.back().blocks.push_back(std::move(b));
      };
      auto place = [&](Block b, double keep = 0) {
        if (y + b.height + keep > body_ && !pages.back().blocks.empty()) {
          pages.push_back({t, true, {}});
          y = 0;
          // A row going on under its groups: their headings again, marked as continued.
          if (b.row >= 0)
            for (size_t h : Headings(table, static_cast<size_t>(b.row)))
              put({static_cast<int>(h), "", Qt::black, 0, RowHeight(table.Rows[h], columns, true), true});
        }
        put(std::move(b));
      };
      auto paragraph = [&](const std::string& text, QColor colour) {
        place({-1, text, colour, 0, TextHeight(fonts_.body, width_, text) + 2 * Mm(kRowPadding)});
      };
      if (t == 0) {
        // The inspector's verdict with the first table, as the preview shows it on top.
        if (model_.Faults.empty()) {
          paragraph("検査の結果: 問題はありません。", kCleanText);
        } else {
          paragraph("検査で " + std::to_string(model_.Faults.size()) + " 件の問題が見つかりました。", kFaultText);
          for (const auto& f : model_.Faults) paragraph("※ " + f.Text, kFaultText);
        }
      }
      if (table.Rows.empty()) paragraph(table.Empty, Qt::black);
      for (size_t r = 0; r < table.Rows.size(); ++r) {
        const PreviewRow& row = table.Rows[r];
        double keep = row.Heading && r + 1 < table.Rows.size() ? RowHeight(table.Rows[r + 1], columns) : 0;
        place({static_cast<int>(r), "", Qt::black, 0, RowHeight(row, columns)}, keep);
      }
    }
    return pages;
  }

  // first: the number of the first page; total: the pages of the whole print; fresh: the device is on
  // an unused page.
  void Paint(QPainter& painter, const std::vector<Page>& pages, const std::string& source, size_t first, size_t total,
             bool fresh) const {
    for (size_t p = 0; p < pages.size(); ++p) {
      if ((p > 0 || !fresh) && !device_.newPage()) throw EStatementPrint("次のページを始められません。");
      const Page& page = pages[p];
      const PaperTable& table = tables_[page.table];
      Columns columns = ColumnsOf(table);
      Header(painter, table, columns, page.continued);
      painter.save();
      painter.translate(0, Mm(kHeaderHeight));
      for (const Block& b : page.blocks) {
        if (b.row >= 0) {
          // A note's further lines (no label of their own) stand under their first without a rule.
          size_t next = static_cast<size_t>(b.row) + 1;
          bool ruled = b.repeated || next >= table.Rows.size() || !table.Rows[next].Label.empty();
          Row(painter, table.Rows[static_cast<size_t>(b.row)], columns, b, ruled,
              !b.repeated && table.Total[static_cast<size_t>(b.row)]);
        }
        else Paragraph(painter, b);
      }
      painter.restore();
      Footer(painter, first + p, total, source);
    }
  }

 private:
  void Header(QPainter& painter, const PaperTable& table, const Columns& c, bool continued) const {
    painter.setPen(Qt::black);
    painter.setFont(fonts_.head);
    QRectF top(0, 0, width_, Mm(6));
    painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, Q(model_.Company));
    if (!model_.Period.empty())
      painter.drawText(top, Qt::AlignRight | Qt::AlignVCenter, Q("事業年度 " + model_.Period));
    painter.setFont(fonts_.title);
    painter.drawText(QRectF(0, Mm(7), width_, Mm(9)), Qt::AlignHCenter | Qt::AlignVCenter,
                     Q(table.Title + (continued ? "（続き）" : "")));
    painter.setFont(fonts_.small);
    if (c.amount > 0) painter.drawText(QRectF(0, Mm(16.5), width_, Mm(4)), Qt::AlignRight | Qt::AlignVCenter, "（単位：円）");
    painter.setFont(fonts_.bold);
    QRectF heads(0, Mm(21), width_, Mm(5));
    painter.drawText(heads.adjusted(Mm(1), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, "項目");
    if (c.amount > 0)
      painter.drawText(QRectF(c.amountX, heads.y(), c.amount - Mm(1), heads.height()), Qt::AlignRight | Qt::AlignVCenter,
                       "金額");
    if (c.texts)
      painter.drawText(QRectF(c.textX + Mm(kCellGap), heads.y(), c.text, heads.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       "内容");
    painter.setPen(QPen(Qt::black, Mm(0.3)));
    painter.drawLine(QPointF(0, Mm(26.3)), QPointF(width_, Mm(26.3)));
  }

  // total: a total line, bold under a black rule.
  void Row(QPainter& painter, const PreviewRow& r, const Columns& c, const Block& b, bool ruled, bool total) const {
    double pad = Mm(kRowPadding), indent = Mm(kIndent) * r.Depth + Mm(1);
    if (total) {
      painter.setPen(QPen(Qt::black, Mm(0.25)));
      painter.drawLine(QPointF(0, b.y), QPointF(width_, b.y));
    }
    painter.setFont(r.Heading || total ? fonts_.bold : fonts_.body);
    painter.setPen(b.repeated ? kFootText : r.FaultText.empty() ? QColor(Qt::black) : kFaultText);
    painter.drawText(QRectF(indent, b.y + pad, LabelWidth(r, c), b.height), kWrap, Q(LabelText(r, b.repeated)));
    // A repeated heading shows the group, not its figure again.
    if (!b.repeated && r.Number && c.amount > 0)
      painter.drawText(QRectF(c.amountX, b.y + pad, c.amount - Mm(1), b.height), Qt::AlignRight | Qt::AlignTop, Q(r.Value));
    else if (!b.repeated && c.texts)
      painter.drawText(QRectF(c.textX + Mm(kCellGap), b.y + pad, c.text - Mm(kCellGap), b.height), kWrap, Q(r.Value));
    if (!ruled) return;
    painter.setPen(QPen(kRule, Mm(0.1)));
    painter.drawLine(QPointF(0, b.y + b.height), QPointF(width_, b.y + b.height));
  }

  void Paragraph(QPainter& painter, const Block& b) const {
    painter.setFont(fonts_.body);
    painter.setPen(b.colour);
    painter.drawText(QRectF(Mm(1), b.y + Mm(kRowPadding), width_ - Mm(1), b.height), kWrap, Q(b.paragraph));
  }

  void Footer(QPainter& painter, size_t page, size_t pages, const std::string& source) const {
    double y = device_.height() - Mm(kFooterHeight) + Mm(3);
    QRectF foot(0, y, width_, Mm(5));
    painter.setFont(fonts_.small);
    painter.setPen(kFootText);
    if (!source.empty()) painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, Q(source));
    painter.drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter,
                     QString("%1 / %2").arg(static_cast<qulonglong>(page)).arg(static_cast<qulonglong>(pages)));
  }

  const PreviewModel& model_;
  const std::vector<PaperTable>& tables_;
  QPagedPaintDevice& device_;
  const Fonts& fonts_;
  double dpi_, width_ = 0, body_ = 0;
};

// The model's tables as they go on paper, those of elements only when it is not empty; a page that
// says so when the file has none of them.
std::vector<PaperTable> PaperTables(const PreviewModel& model, const std::vector<std::string>& elements) {
  std::vector<PaperTable> tables;
  for (const auto& t : model.Tables)
    if (elements.empty() || std::find(elements.begin(), elements.end(), t.Element) != elements.end())
      tables.push_back(ToPaper(t));
  if (tables.empty()) {
    PaperTable none{"印刷する表がありません", {}, {}};
    none.Empty = "このファイルには選ばれた表がありません。";
    tables.push_back(none);
  }
  return tables;
}

// The contents page of a combined print: a line for each file with the page it starts on.
class Contents {
 public:
  Contents(QPagedPaintDevice& device, const Fonts& fonts) : device_(device), fonts_(fonts), dpi_(device.logicalDpiY()) {
    width_ = device.width();
    body_ = device.height() - Mm(kHeaderHeight + kFooterHeight);
  }
  double Mm(double mm) const { return mm * dpi_ / 25.4; }
  size_t PerPage() const { return std::max<size_t>(1, static_cast<size_t>(body_ / Mm(kLine))); }
  size_t PageCount(size_t files) const { return std::max<size_t>(1, (files + PerPage() - 1) / PerPage()); }

  void Paint(QPainter& painter, const std::vector<PrintedFile>& files, const std::vector<size_t>& first, size_t total) const {
    size_t pages = PageCount(files.size());
    // Columns: number, company (the file below it), period, the checks' verdict, page.
    const double number = Mm(10), period = Mm(48), verdict = Mm(30), page = Mm(14);
    const double company = width_ - number - period - verdict - page;
    const double xCompany = number, xPeriod = xCompany + company, xVerdict = xPeriod + period, xPage = xVerdict + verdict;
    for (size_t p = 0; p < pages; ++p) {
      if (p > 0 && !device_.newPage()) throw EStatementPrint("次のページを始められません。");
      painter.setPen(Qt::black);
      painter.setFont(fonts_.head);
      painter.drawText(QRectF(0, 0, width_, Mm(6)), Qt::AlignRight | Qt::AlignVCenter,
                       Q("中間ファイル " + std::to_string(files.size()) + " 件"));
      painter.setFont(fonts_.title);
      painter.drawText(QRectF(0, Mm(7), width_, Mm(9)), Qt::AlignHCenter | Qt::AlignVCenter,
                       Q(std::string("印刷の目次") + (p > 0 ? "（続き）" : "")));
      painter.setFont(fonts_.bold);
      QRectF heads(0, Mm(21), width_, Mm(5));
      auto head = [&](double x, double w, const char* text, int align) {
        painter.drawText(QRectF(x + Mm(1), heads.y(), w - Mm(2), heads.height()), align | Qt::AlignVCenter, text);
      };
      head(0, number, "番号", Qt::AlignRight);
      head(xCompany, company, "会社名・ファイル", Qt::AlignLeft);
      head(xPeriod, period, "事業年度", Qt::AlignLeft);
      head(xVerdict, verdict, "検査", Qt::AlignLeft);
      head(xPage, page, "ページ", Qt::AlignRight);
      painter.setPen(QPen(Qt::black, Mm(0.3)));
      painter.drawLine(QPointF(0, Mm(26.3)), QPointF(width_, Mm(26.3)));
      for (size_t f = p * PerPage(); f < files.size() && f < (p + 1) * PerPage(); ++f) {
        const PrintedFile& file = files[f];
        double y = Mm(kHeaderHeight) + Mm(kLine) * static_cast<double>(f - p * PerPage());
        auto cell = [&](double x, double w, const std::string& text, const QFont& font, int align, double top, QColor colour) {
          painter.setFont(font);
          painter.setPen(colour);
          QFontMetricsF metrics(font, &device_);
          QString shown = metrics.elidedText(Q(text), Qt::ElideRight, w - Mm(2));
          painter.drawText(QRectF(x + Mm(1), y + top, w - Mm(2), Mm(5)), align | Qt::AlignVCenter, shown);
        };
        bool clean = file.Problem.empty() && file.Model.Faults.empty();
        std::string said = !file.Problem.empty() ? "印刷できません"
                           : clean ? "問題なし"
                                   : "問題 " + std::to_string(file.Model.Faults.size()) + " 件";
        cell(0, number, std::to_string(f + 1), fonts_.body, Qt::AlignRight, Mm(0.8), Qt::black);
        cell(xCompany, company, file.Model.Company.empty() ? "（会社名なし）" : file.Model.Company, fonts_.body, Qt::AlignLeft,
             Mm(0.8), Qt::black);
        cell(xCompany, company, file.Source + (file.Problem.empty() ? "" : "：" + file.Problem), fonts_.small,
             Qt::AlignLeft, Mm(5), kFootText);
        cell(xPeriod, period, file.Model.Period, fonts_.body, Qt::AlignLeft, Mm(0.8), Qt::black);
        cell(xVerdict, verdict, said, fonts_.body, Qt::AlignLeft, Mm(0.8), clean ? kCleanText : kFaultText);
        cell(xPage, page, first[f] > 0 ? std::to_string(first[f]) : "―", fonts_.body, Qt::AlignRight, Mm(0.8), Qt::black);
        painter.setPen(QPen(kRule, Mm(0.1)));
        painter.drawLine(QPointF(0, y + Mm(kLine)), QPointF(width_, y + Mm(kLine)));
      }
      double foot = device_.height() - Mm(kFooterHeight) + Mm(3);
      painter.setFont(fonts_.small);
      painter.setPen(kFootText);
      painter.drawText(QRectF(0, foot, width_, Mm(5)), Qt::AlignHCenter | Qt::AlignVCenter,
                       QString("%1 / %2").arg(static_cast<qulonglong>(p + 1)).arg(static_cast<qulonglong>(total)));
    }
  }

 private:
  static constexpr double kLine = 10.5;  // millimetres of a file's line
  QPagedPaintDevice& device_;
  const Fonts& fonts_;
  double dpi_, width_ = 0, body_ = 0;
};

const char* kUsage = RENDO_TR_NOOP(
    "rendo-inspect",
    "usage: rendo-inspect --pdf OUT.pdf [--statements LIST] FILE\n"
    "       rendo-inspect --pdf-combined OUT.pdf [--statements LIST] FILE...\n"
    "Checks a linkage file and prints its envelope and statements into OUT.pdf (A4 portrait, the\n"
    "Japanese font embedded), one table from a new page with the company, the period and the title on\n"
    "every page; negative amounts and deductions stand with a triangle (△), the balance sheet with its\n"
    "total lines. --pdf-combined prints the files one after the other into one PDF whose first page\n"
    "lists them with the page each starts on.\n"
    "  --statements LIST  only these tables, a comma list of: info (the file's envelope), bs, pl,\n"
    "                     cost, equity, notes, appropriation (the medical corporation's)\n"
    "Exit status: 0 written and every check passed, 1 a check failed (faults on standard error; with\n"
    "--pdf-combined also a file that is not well-formed XML, listed without pages), 2 wrong usage, a\n"
    "file that cannot be read or a PDF that cannot be written.\n");

}  // namespace

std::string PrintFontFamily() {
  EnsurePrintApplication();
  const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  for (const char* preferred : {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "Noto Sans JP"})
    if (families.contains(QString::fromLatin1(preferred))) return preferred;
  if (!families.isEmpty()) return families.front().toStdString();
  throw EStatementPrint("日本語のフォントがありません（fonts-ipafont-gothic を入れてください）。");
}

void EnsurePrintApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app) {
    if (!qobject_cast<QGuiApplication*>(app)) throw EStatementPrint("印刷には GUI のアプリケーションが必要です。");
    return;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A command run without a desktop session has no runtime folder; Qt's remark on it is no concern
  // of the pages.
  static QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) return;
        if (previous) previous(type, context, message);
        else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
      });
  static int argc = 1;
  static char name[] = "rendo";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: Qt's own clean-up at exit expects it there.
  static QGuiApplication* made = new QGuiApplication(argc, argv);
  (void)made;
}

int PrintStatements(const PreviewModel& model, QPagedPaintDevice& device, const std::string& source,
                    const std::vector<std::string>& elements) {
  Fonts fonts(Q(PrintFontFamily()));
  QPainter painter;
  if (!painter.begin(&device)) throw EStatementPrint("印刷を始められません。");
  std::vector<PaperTable> tables = PaperTables(model, elements);
  Layout layout(model, tables, device, fonts);
  std::vector<Page> pages = layout.Pages();
  layout.Paint(painter, pages, source, 1, pages.size(), true);
  if (!painter.end()) throw EStatementPrint("印刷を終えられません。");
  return static_cast<int>(pages.size());
}

namespace {

// A4 portrait with 15 mm margins into bytes, painted by paint.
template <typename Paint>
std::string Pdf(const std::string& title, Paint paint) {
  EnsurePrintApplication();
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setResolution(600);
    writer.setTitle(Q(title));
    writer.setCreator("Rendo");
    paint(writer);
  }
  return bytes.toStdString();
}

}  // namespace

std::string InspectPdfUsage() { return Tr("rendo-inspect", kUsage); }

std::string StatementsPdf(const PreviewModel& model, const std::string& source, const std::vector<std::string>& elements) {
  return Pdf(model.Company + "　中間ファイル", [&](QPdfWriter& writer) { PrintStatements(model, writer, source, elements); });
}

std::string CombinedStatementsPdf(const std::vector<PrintedFile>& files, const std::vector<std::string>& elements) {
  return Pdf("中間ファイル " + std::to_string(files.size()) + " 件", [&](QPdfWriter& writer) {
    Fonts fonts(Q(PrintFontFamily()));
    QPainter painter;
    if (!painter.begin(&writer)) throw EStatementPrint("印刷を始められません。");
    // Every file laid out first: the contents page tells where each starts.
    std::vector<std::vector<PaperTable>> tables(files.size());
    std::vector<std::vector<Page>> pages(files.size());
    std::vector<std::unique_ptr<Layout>> layouts(files.size());
    Contents contents(writer, fonts);
    size_t total = contents.PageCount(files.size());
    std::vector<size_t> first(files.size(), 0);
    for (size_t f = 0; f < files.size(); ++f) {
      if (!files[f].Problem.empty()) continue;
      tables[f] = PaperTables(files[f].Model, elements);
      layouts[f] = std::make_unique<Layout>(files[f].Model, tables[f], writer, fonts);
      pages[f] = layouts[f]->Pages();
      first[f] = total + 1;
      total += pages[f].size();
    }
    contents.Paint(painter, files, first, total);
    for (size_t f = 0; f < files.size(); ++f)
      if (layouts[f]) layouts[f]->Paint(painter, pages[f], files[f].Source, first[f], total, false);
    if (!painter.end()) throw EStatementPrint("印刷を終えられません。");
  });
}

int RunInspectPdfFont(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: rendo-inspect --pdf-font\n";
    return 2;
  }
  try {
    out << PrintFontFamily() << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "rendo-inspect: " << e.what() << "\n";
    return 2;
  }
}

int RunInspectPdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (std::find(args.begin(), args.end(), "--help") != args.end() || std::find(args.begin(), args.end(), "-h") != args.end()) {
    out << InspectPdfUsage();
    return 0;
  }
  std::string pdf, statements;
  bool combined = false, chosen = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--pdf" || a == "--pdf-combined" || a == "--statements") {
      bool output = a != "--statements";
      if (i + 1 >= args.size() || (output ? !pdf.empty() : chosen)) {
        err << InspectPdfUsage();
        return 2;
      }
      if (output) {
        pdf = args[++i];
        combined = a == "--pdf-combined";
      } else {
        statements = args[++i];
        chosen = true;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "unknown option %1"), {a}) << "\n" << InspectPdfUsage();
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (pdf.empty() || files.empty() || (!combined && files.size() != 1)) {
    err << InspectPdfUsage();
    return 2;
  }
  std::vector<std::string> elements;
  if (chosen) {
    try {
      elements = PrintedElements(statements);
    } catch (const std::invalid_argument& e) {
      err << "rendo-inspect: " << e.what() << "\n";
      return 2;
    }
  }
  std::vector<PrintedFile> printed;
  bool clean = true;
  for (const auto& file : files) {
    std::string bytes;
    if (!ReadCommandFile(file, bytes, err)) return 2;
    LinkageInspection inspection = InspectLinkage(bytes);
    clean = clean && inspection.Faults.empty();
    // One file's faults as they are; those of a combined print under the file's name.
    for (const auto& f : inspection.Faults) err << (combined ? file + ": " : "") << f << "\n";
    if (!inspection.WellFormed && !combined) return 1;
    printed.push_back({ExtractFileName(file), MakePreview(inspection), inspection.WellFormed ? "" : "XML として読めません"});
  }
  try {
    WriteFileAtomically(pdf, combined ? CombinedStatementsPdf(printed, elements)
                                      : StatementsPdf(printed[0].Model, printed[0].Source, elements));
  } catch (const std::system_error& e) {
    err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot write %1: %2"), {pdf, FileErrorText(e.code())}) << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot write %1: %2"), {pdf, e.what()}) << "\n";
    return 2;
  }
  out << pdf << "\n";
  return clean ? 0 : 1;
}

}  // namespace rendo::wizard
