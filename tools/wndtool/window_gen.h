// Window definitions from a compact description, for windows with hundreds of slot controls
// (bags, shops, quick-key bars): a window line and ranges of controls laid out on a grid become
// the window resource file's "window" elements with their "child" lists.
//
// One statement a line; "#" starts a comment; values with spaces are written in double quotes
// (in which \" is a quote and \\ a backslash).
//   window ID [parent=ID] [class=N] [style=N] [at=X,Y] size=W,H [name=value]...
//   controls FIRST[-LAST] class=N size=W,H [style=N] [at=X,Y] [grid=CxR] [step=DX,DY]
//            [order=rows|columns] [name=value]...
//   NAME [name=value]...        any other element, written as it stands (colors, fonts, icons)
// A window's defaults are class 1, style 0x1 and the place 0,0; a window with a parent is that
// window's child. Controls are children of the window above them: the range's ids fill the grid
// (columns x rows, one row of all of them by default) row by row or column by column from the
// place of the first cell, a cell step apart (the control's size by default); style defaults to
// 0x1. Every other name=value is copied to each element; in a range "{i}" in a value is the
// control's index from 0 and "{id}" its id.
#pragma once
#include <string>
#include <string_view>

// The resource file for the description: true with the XML text in *xml, or false with
// "line N: <what is wrong>" in *error (nothing written to *xml).
bool GenerateWindowDefinitions(std::string_view description, std::string* xml, std::string* error);
