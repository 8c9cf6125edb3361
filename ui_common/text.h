// The core's text as the windows' text, and the numbered names of the windows' controls.
#pragma once

#include <QString>
#include <string_view>

namespace ui {

// UTF-8 text of the core (captions, tile names, messages) as a QString.
QString text_of(std::string_view text);

// `kind` followed by `n` in decimal: numbered("Image", 33) is "Image33".
QString numbered(std::string_view kind, int n);

}  // namespace ui
