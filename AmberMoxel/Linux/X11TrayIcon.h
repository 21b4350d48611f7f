#pragma once
// The status icon docked in the XEmbed tray of the display's screen (Linux/X11TrayIcon.cpp).
#include <memory>

#include <QFont>
#include <QRect>
#include <QString>

#include "StatusItem/StatusIcon.h"

namespace moxel {

// Nothing when the program is on no X display or no tray owns the screen's manager selection.
std::unique_ptr<StatusIcon> makeX11TrayIcon();

// Where the icon's tooltip stands and how its text breaks: under the pointer (over it at the
// screen's foot), inside the available area, on one line while it fits a reading width, else
// wrapped at word ends (anywhere in a word wider than the line), never wider than the area.
struct TrayTipLayout {
    QRect frame;  // the tooltip window, in screen coordinates
    QRect text;   // the text's box inside the window
    int flags = 0;  // the Qt::AlignmentFlag and Qt::TextFlag values the text is drawn with
};
TrayTipLayout layTrayTip(const QString& text, const QFont& font, QPoint pointer, QRect area);

}  // namespace moxel
