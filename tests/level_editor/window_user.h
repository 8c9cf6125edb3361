// What the TILEWRIGHT window tests share: a stand-in for the user at the file dialogs and error
// boxes, a level that shows any change, and the tile each grid cell shows.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <optional>
#include <vector>

#include "level_editor/Grid.h"
#include "level_editor/core/tiles.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"
#include "ui_common/image.h"

namespace tilewright_test {

// Answers every file dialog with the next of `answers` (none left: the dialog is cancelled) and
// keeps what each dialog asked and the text of each error box. Lives at a fixed address, as its
// scopes point at it.
struct ScriptedUser {
  ScriptedUser() = default;
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  std::vector<std::optional<QString>> answers;
  std::vector<QString> titles;         // each dialog's caption
  std::vector<QString> initial_names;  // the name each dialog offered
  std::vector<QString> folders;        // the folder each dialog was told to open in, or empty
  std::vector<QString> errors;
  std::vector<QString> informative;  // each error box's informative text

 private:
  ui::ScopedFileChooser chooser_{[this](const ui::FileRequest& request) {
    titles.push_back(request.title);
    initial_names.push_back(request.initial_name);
    folders.push_back(request.folder);
    std::optional<QString> answer = answers.empty() ? std::nullopt : answers.front();
    if (!answers.empty())
      answers.erase(answers.begin());
    return answer;
  }};
  ui::ScopedBoxShower boxes_{[this](QMessageBox& box) {
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    errors.push_back(box.text());
    informative.push_back(box.informativeText());
  }};
};

// A level whose cells and header bytes 0 to 6 are all set, so that any change shows.
inline level::Level busy_level() {
  level::Level l;
  l.header.bytes = {0x81, 0x42, 0x24, 0x18, 0xA5, 0x3A, 0xC5, 0, 0, 0, 0};
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    l.cells[k] = static_cast<level::TileCode>((k * 7 / 3) % level::kTileCount);
  return l;
}

// The palette tile whose picture each grid cell shows: -1 for no picture yet, -2 for a picture
// that is none of the palette's.
inline std::vector<int> cell_pictures(const tilewright::TForm1& form) {
  std::vector<int> codes;
  for (int k = 0; k < tilewright::kFirstPaletteImage; ++k) {
    const QPixmap& picture = form.image(k)->picture();
    int code = picture.isNull() ? -1 : -2;
    for (int t = 0; t < level::kTileCount && code == -2; ++t) {
      if (form.image(tilewright::kFirstPaletteImage + t)->picture().cacheKey() ==
          picture.cacheKey())
        code = t;
    }
    codes.push_back(code);
  }
  return codes;
}

}  // namespace tilewright_test
