#pragma once
// Where the tests find their data and the programs the build made. The paths are named in
// test_paths.cpp alone: a folder of the checkout in a compile definition would make every
// compile that sees it differ from one checkout to the next (and miss the compiler cache).
#include <QString>

namespace zelmo::test {

// The folder the galleries write their pictures and documents into (the build tree's
// tests/gallery); it may not exist yet.
QString galleryRoot();
// The gallery folder, or its subfolder `sub`, made where it is missing.
QString galleryDir(const QString& sub = QString());

// The QOR tables the pages are compared with (tests/qor_expected).
QString qorExpectedDir();

// The points and reports the report tests add to the demo site (tests/data).
QString reportsSiteFile();

// The script that reads the accessibility tree over AT-SPI (tests/atspi).
QString atspiReader();

// The built simulator program.
QString simulatorProgram();

// The built host program.
QString hostProgram();

}  // namespace zelmo::test
