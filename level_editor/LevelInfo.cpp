#include "level_editor/LevelInfo.h"

#include <QLabel>
#include <QPlainTextEdit>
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
  pointer_ = new QLabel(this);
  brush_ = new QLabel(this);
  budget_ = new QLabel(this);
  budget_->hide();
  problems_ = new QPlainTextEdit(this);
  problems_->setReadOnly(true);
  problems_->setLineWrapMode(QPlainTextEdit::NoWrap);
  for (QLabel* label : {pointer_, brush_, budget_})
    layout->addWidget(label);
  layout->addWidget(new QLabel("Problems:", this));
  layout->addWidget(problems_);
  resize(420, 260);
}

void TLevelInfo::show_info(const level::LevelInfo& info, const QString& budget) {
  pointer_->setText(QString::fromStdString(info.pointer));
  brush_->setText(QString::fromStdString(info.brush));
  budget_->setText(budget);
  budget_->setVisible(!budget.isEmpty());
  // Only a change of the list is set: the text box is the dearest part of an update.
  if (info.problems == shown_problems_ && !problems_->document()->isEmpty())
    return;
  shown_problems_ = info.problems;
  QString text;
  for (std::size_t i = 0; i < info.problems.size() && i < kProblemsShown; ++i)
    text += QString::fromStdString(info.problems[i]) + "\n";
  if (info.problems.size() > kProblemsShown)
    text += QString("... and %1 more\n").arg(info.problems.size() - kProblemsShown);
  if (info.problems.empty())
    text = "No problems found.\n";
  problems_->setPlainText(text.chopped(1));
}

QString TLevelInfo::pointer_text() const {
  return pointer_->text();
}

QString TLevelInfo::brush_text() const {
  return brush_->text();
}

QString TLevelInfo::budget_text() const {
  return budget_->isVisible() || !budget_->text().isEmpty() ? budget_->text() : QString();
}

QString TLevelInfo::problems_text() const {
  return problems_->toPlainText();
}

}  // namespace tilewright
