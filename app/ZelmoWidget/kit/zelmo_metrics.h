#pragma once
// Sizes that recur across the screens, in logical pixels, and the one rule that splits
// windows into wide and narrow layouts. A size used once, whose name would say no more
// than its number, stays where it is used.
#include <QMargins>

namespace zelmo {

struct ZelmoMetrics {
  // ---- wide and narrow ----
  // The narrowest window that gets the wide layout (side menus, flowing tiles, columns).
  static constexpr int wideFrom = 800;
  // Wide from 800 on, inclusive: one comparison everywhere, so that at exactly 800 pixels the
  // tiles and the pages they sit on never pick different layouts.
  static constexpr bool isWide(int windowWidth) { return windowWidth >= wideFrom; }
  // Narrower than wide but with room for a second column (two panels side by side, a row's
  // texts on two lines instead of three): wider than 680 pixels, exclusive.
  static constexpr int roomyAbove = 680;
  static constexpr bool isRoomy(int width) { return width > roomyAbove; }

  // ---- gaps between the items of a row or a column ----
  static constexpr int gapHairline = 2;      // lines of one text block
  static constexpr int gapSmall = 4;         // an icon and its text, tight button rows
  static constexpr int gapMedium = 6;        // a message under its heading
  static constexpr int rowSpacing = 8;       // the rows of a card or a form
  static constexpr int gapLarge = 10;        // the items of a dialog's column
  static constexpr int sectionSpacing = 16;  // between the sections of a page

  // ---- insets ----
  static constexpr int pageMargin = 8;     // a page body from the window's edges
  static constexpr int textInset = 10;     // text from the sides of a card or dialog
  static constexpr int sideInset = 16;     // a sheet's, dialog's or bar's contents from its sides
  static constexpr int dialogInsetV = 15;  // a dialog's contents from its top and bottom
  static constexpr QMargins pagePadding{pageMargin, pageMargin, pageMargin, pageMargin};
  static constexpr QMargins cardPadding{textInset, textInset, textInset, textInset};
  static constexpr QMargins panePadding{gapSmall, gapSmall, gapSmall, gapSmall};
  static constexpr QMargins buttonPadding{textInset, gapHairline, textInset, gapHairline};

  // ---- bottom sheets: height as a share of the window's ----
  static constexpr double sheetShort = 0.35;
  static constexpr double sheetHalf = 0.5;
  static constexpr double sheetMedium = 0.65;
  static constexpr double sheetTall = 0.75;
  static constexpr double sheetTaller = 0.8;
  static constexpr double sheetFull = 0.9;

  // ---- controls and icons ----
  static constexpr int buttonHeight = 40;       // dialog and picker buttons
  static constexpr int largeButtonHeight = 44;  // a page's own wide button (delete, add)
  static constexpr int iconSmall = 20;          // icons in list rows
  static constexpr int iconMedium = 24;         // icons beside a title
  static constexpr int iconLarge = 30;          // icons that head a card

  // ---- a page's title bar ----
  // Its action icons, on every page in one size: the icon and the square of its press
  // highlight. The bar sets them on the icon buttons it is given, whatever they were made with.
  static constexpr int barIcon = iconLarge;
  static constexpr int barIconButton = 44;
  static constexpr int barSpacing = gapSmall;  // between the bar's controls
};

}  // namespace zelmo
