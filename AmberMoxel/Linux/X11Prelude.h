#pragma once
// The X11 adapters' first include. Xlib's macros (None, Bool, Status, True, KeyPress…) would break
// Qt's headers read after them, so the Qt headers these adapters use come first and then every
// X11 header any of them uses. Each adapter that starts with this header reads the same macros
// before its own code whether it compiles alone or in a batch with the others, so they can share
// batches (cmake/UnityCheck.py).
#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRasterWindow>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
