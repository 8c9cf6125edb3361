#include "level_editor/LevelInfo.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui_common/application.h"

namespace tilewright {

namespace {

// A level of nothing but "Do Not Use" cells has 992 problems; a list that long says no more
// than its first lines and the count.
constexpr std::size_t kProblemsShown = 40;

}  // namespace

TLevelInfo::TLevelInfo(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("LevelInfo");
  setWindowTitle("Level Information");
  setFont(ui::window_font());
  auto* layout = new QVBoxLayout(this);
  file_ = new QLabel(this);
  note_ = new QLabel(this);
  note_->hide();
  pointer_ = new QLabel(this);
  brush_ = new QLabel(this);
  budget_ = new QLabel(this);
  budget_->hide();
  // A list lays out only the lines it shows, so a long list costs a change no more than a short
  // one.
  problems_ = new QListWidget(this);
  problems_->setUniformItemSizes(true);
  problems_->setSelectionMode(QAbstractItemView::NoSelection);
  problems_->setFocusPolicy(Qt::NoFocus);
  // Wrapped, so a long name or budget line is never cut off at the window's edge.
  for (QLabel* label : {file_, note_, pointer_, brush_, budget_}) {
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  layout->addWidget(new QLabel("Problems:", this));
  layout->addWidget(problems_, 1);
  resize(420, 260);
}

void TLevelInfo::show_info(const info::LevelInfo& info, const QString& budget) {
  pointer_->setText(QString::fromStdString(info.pointer));
  brush_->setText(QString::fromStdString(info.brush));
  budget_->setText(budget);
  budget_->setVisible(!budget.isEmpty());
  // Only a change of the list is set: the text box is the dearest part of an update.
  if (info.problems == shown_problems_ && problems_->count() > 0)
    return;
  shown_problems_ = info.problems;
  QStringList lines;
  for (std::size_t i = 0; i < info.problems.size() && i < kProblemsShown; ++i)
    lines << QString::fromStdString(info.problems[i]);
  if (info.problems.size() > kProblemsShown)
    lines << QString("... and %1 more").arg(info.problems.size() - kProblemsShown);
  if (info.problems.empty())
    lines << "No problems found.";
  problems_->clear();
  problems_->addItems(lines);
}

void TLevelInfo::show_file(const QString& file, const QString& note) {
  file_->setText(file);
  note_->setText(note);
  note_->setVisible(!note.isEmpty());
}

QString TLevelInfo::file_text() const {
  return file_->text();
}

QString TLevelInfo::note_text() const {
  return note_->text();
}

QString TLevelInfo::pointer_text() const {
  return pointer_->text();
}

QString TLevelInfo::brush_text() const {
  return brush_->text();
}

QString TLevelInfo::budget_text() const {
  return budget_->text();
}

QString TLevelInfo::problems_text() const {
  QStringList lines;
  for (int i = 0; i < problems_->count(); ++i)
    lines << problems_->item(i)->text();
  return lines.join("\n");
}

}  // namespace tilewright
