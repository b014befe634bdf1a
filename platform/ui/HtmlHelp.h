#pragma once
// The program's help window: the pages a compiled help file was made from, shown
// in a window of the program's own, so that the help opens on any desktop, with
// or without a viewer for compiled help files.
//
// The pages of a help file "<folder>/<name>.chm" stand beside it in the folder
// "<folder>/<name>.help/": its project file (*.hhp, read for the default topic and
// the title), its contents file (*.hhc, the list of topics) and the HTML pages.
#include "platform/core/CString.h"

// The folder that holds the pages of the help file at chmPath (with a trailing
// separator); empty when the path names no help file.
CString HtmlHelpPagesFolder(const CString& chmPath);

// Shows the help window on the default topic of the help file at chmPath, or
// raises the one already open. False when the help's pages are not there. Call on
// the UI thread.
bool ShowHtmlHelp(const CString& chmPath);
