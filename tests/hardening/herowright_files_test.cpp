// HEROWRIGHT's Save against the file cases of the whole suite, through the window's seams
// (file chooser, error box, files::ScopedPlatform) on the offscreen platform.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <optional>
#include <string>
#include <vector>

#include "attribute_editor/Unit1.h"
#include "tests/hardening/editor_save_cases.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"

namespace hardening {
namespace {

using Strings = std::vector<std::string>;

// The window with some boxes chosen and some not, its dialog answered and its errors noted.
class HerowrightFiles : public testing::Test {
 protected:
  HerowrightFiles() {
    for (int n : {1, 4, 8, 17, 24}) {
      auto* box = form_.findChild<QComboBox*>("ComboBox" + QString::number(n));
      if (box != nullptr)
        box->setCurrentIndex(n % box->count());
    }
  }

  EditorUnderTest editor() {
    auto save = [this](const std::string& path) {
      Strings errors;
      ui::ScopedFileChooser chooser([&](const ui::FileRequest&) {
        return std::optional<QString>(QFile::decodeName(path.c_str()));
      });
      ui::ScopedBoxShower boxes(
          [&](QMessageBox& box) { errors.push_back(box.text().toStdString()); });
      form_.BitBtn2Click(nullptr);
      return errors;
    };
    attributes::AttributeFile file = form_.selection();
    auto shown = [this] {
      attributes::AttributeFile now = form_.selection();
      return std::vector<std::uint8_t>(now.begin(), now.end());
    };
    return {save, std::vector<std::uint8_t>(file.begin(), file.end()), shown};
  }

  herowright::TForm1 form_;
};

TEST_F(HerowrightFiles, SomeBoxesAreChosen) {
  attributes::AttributeFile file = form_.selection();
  EXPECT_NE(file[0], attributes::NoChoice) << "the cases below would save no choice at all";
  EXPECT_EQ(file[1], attributes::NoChoice);
}

TEST_F(HerowrightFiles, SaveStandsEveryKindOfName) {
  check_save_names(editor());
}

TEST_F(HerowrightFiles, SaveStandsEveryFailingSystemCall) {
  check_save_with_failing_calls(editor());
}

TEST_F(HerowrightFiles, SaveOnAFullDiskKeepsTheOldFile) {
  check_save_on_a_full_disk(editor());
}

}  // namespace
}  // namespace hardening
