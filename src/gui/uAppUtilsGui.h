#pragma once
// The routines of uAppUtils that need the GUI.
#include <QMargins>
#include <QSize>

#include <functional>
#include <string>

#include "uAppUtils.h"

class QIcon;
class QRect;
class QScreen;
class QWidget;

// A data file or folder of the program (Languages, the help file): beside the
// running executable, else in the shared data folder of an installation, else
// (neither exists) the path beside the executable.
std::string ProgramDataPath(const std::string& AName);
// The help file of the interface language (HelpFileNames), the first of
// them that ProgramDataPath finds; the program's own when there is none.
std::string HelpFileName();
// Opens a web or e-mail link (http, https, mailto) with the user's browser or
// mail program through ShellOpen; a link of any other kind is ignored, so
// that no text from a file can start a program. A failed start is shown in
// an error box over AParent.
void OpenWebLink(QWidget* AParent, const std::string& AUrl);

// The program's icon in all its sizes ("_MainIcon" of the resources), or in
// those up to AMaxSize pixels.
QIcon MainIcon(int AMaxSize = 0);

// Calls AThen once, from the event loop, after AWidget's first frame on the
// screen. A widget that is not shown, or shown but never exposed (started
// minimised), gets it after a second all the same.
void AfterFirstFrame(QWidget* AWidget, std::function<void()> AThen);

// Puts a top-level window that is not shown yet with its client area's
// corner at (ALeft, ATop), moved wholly onto a screen attached now when the
// screens do not show all of it there (PlaceOnScreens).
void PlaceWindow(QWidget& AWindow, int ALeft, int ATop);
// The same for a shown window with its frame: the whole of it onto a screen.
void KeepOnScreen(QWidget& AWindow);
// The screen that a window at AWindow belongs on (ScreenOfWindow).
QScreen* ScreenOf(const QRect& AWindow);
// The window manager's frame around a top-level window; none before it is framed.
QMargins FrameMargins(const QWidget& AWindow);
// The room for a window on AScreen: its available area less the frame.
QSize ScreenRoom(const QScreen& AScreen, const QMargins& AFrame);
