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
#include <cstdio>
#include <ostream>
#include <system_error>

#include "linkage/inspect_command.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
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

class Layout {
 public:
  Layout(const PreviewModel& model, QPagedPaintDevice& device, const Fonts& fonts)
      : model_(model), device_(device), fonts_(fonts), dpi_(device.logicalDpiY()) {
    width_ = device.width();
    body_ = device.height() - Mm(kHeaderHeight + kFooterHeight);
    if (width_ <= Mm(60) || body_ <= Mm(40)) throw EStatementPrint("用紙が小さすぎて印刷できません。");
  }

  double Mm(double mm) const { return mm * dpi_ / 25.4; }

  Columns ColumnsOf(const PreviewTable& table) const {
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
  static std::vector<size_t> Headings(const PreviewTable& table, size_t row) {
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
    for (size_t t = 0; t < model_.Tables.size(); ++t) {
      const PreviewTable& table = model_.Tables[t];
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
      if (table.Rows.empty()) paragraph("この表に連動する項目はありません。", Qt::black);
      for (size_t r = 0; r < table.Rows.size(); ++r) {
        const PreviewRow& row = table.Rows[r];
        double keep = row.Heading && r + 1 < table.Rows.size() ? RowHeight(table.Rows[r + 1], columns) : 0;
        place({static_cast<int>(r), "", Qt::black, 0, RowHeight(row, columns)}, keep);
      }
    }
    return pages;
  }

  void Paint(QPainter& painter, const std::vector<Page>& pages, const std::string& source) const {
    for (size_t p = 0; p < pages.size(); ++p) {
      if (p > 0 && !device_.newPage()) throw EStatementPrint("次のページを始められません。");
      const Page& page = pages[p];
      const PreviewTable& table = model_.Tables[page.table];
      Columns columns = ColumnsOf(table);
      Header(painter, table, columns, page.continued);
      painter.save();
      painter.translate(0, Mm(kHeaderHeight));
      for (const Block& b : page.blocks) {
        if (b.row >= 0) {
          // A note's further lines (no label of their own) stand under their first without a rule.
          size_t next = static_cast<size_t>(b.row) + 1;
          bool ruled = b.repeated || next >= table.Rows.size() || !table.Rows[next].Label.empty();
          Row(painter, table.Rows[static_cast<size_t>(b.row)], columns, b, ruled);
        }
        else Paragraph(painter, b);
      }
      painter.restore();
      Footer(painter, p + 1, pages.size(), source);
    }
  }

 private:
  void Header(QPainter& painter, const PreviewTable& table, const Columns& c, bool continued) const {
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

  void Row(QPainter& painter, const PreviewRow& r, const Columns& c, const Block& b, bool ruled) const {
    double pad = Mm(kRowPadding), indent = Mm(kIndent) * r.Depth + Mm(1);
    painter.setFont(r.Heading ? fonts_.bold : fonts_.body);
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
  QPagedPaintDevice& device_;
  const Fonts& fonts_;
  double dpi_, width_ = 0, body_ = 0;
};

const char* kUsage = RENDO_TR_NOOP(
    "rendo-inspect",
    "usage: rendo-inspect --pdf OUT.pdf FILE\n"
    "Checks a linkage file and prints its envelope and statements into OUT.pdf (A4 portrait, the\n"
    "Japanese font embedded), one table from a new page with the company, the period and the title on\n"
    "every page. Exit status: 0 written and every check passed, 1 a check failed (faults on standard\n"
    "error), 2 wrong usage, a file that cannot be read or a PDF that cannot be written.\n");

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

int PrintStatements(const PreviewModel& model, QPagedPaintDevice& device, const std::string& source) {
  Fonts fonts(Q(PrintFontFamily()));
  QPainter painter;
  if (!painter.begin(&device)) throw EStatementPrint("印刷を始められません。");
  Layout layout(model, device, fonts);
  std::vector<Page> pages = layout.Pages();
  layout.Paint(painter, pages, source);
  if (!painter.end()) throw EStatementPrint("印刷を終えられません。");
  return static_cast<int>(pages.size());
}

std::string StatementsPdf(const PreviewModel& model, const std::string& source) {
  EnsurePrintApplication();
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setResolution(600);
    writer.setTitle(Q(model.Company + "　中間ファイル"));
    writer.setCreator("Rendo");
    PrintStatements(model, writer, source);
  }
  return bytes.toStdString();
}

std::string InspectPdfUsage() { return Tr("rendo-inspect", kUsage); }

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
  std::string pdf;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--pdf") {
      if (i + 1 >= args.size() || !pdf.empty()) {
        err << InspectPdfUsage();
        return 2;
      }
      pdf = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "unknown option %1"), {a}) << "\n" << InspectPdfUsage();
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (pdf.empty() || files.size() != 1) {
    err << InspectPdfUsage();
    return 2;
  }
  std::string bytes;
  if (!ReadCommandFile(files[0], bytes, err)) return 2;
  LinkageInspection inspection = InspectLinkage(bytes);
  if (inspection.WellFormed) {
    try {
      std::string source = ExtractFileName(files[0]);
      WriteFileAtomically(pdf, StatementsPdf(MakePreview(inspection), source));
    } catch (const std::system_error& e) {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot write %1: %2"), {pdf, FileErrorText(e.code())}) << "\n";
      return 2;
    } catch (const std::exception& e) {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot write %1: %2"), {pdf, e.what()}) << "\n";
      return 2;
    }
    out << pdf << "\n";
  }
  for (const auto& f : inspection.Faults) err << f << "\n";
  return inspection.Faults.empty() ? 0 : 1;
}

}  // namespace rendo::wizard
