#pragma once
// Accessible roles for the kit's painted controls. Qt describes every button as a push
// button; a painted switch, check box, radio tile, tab or colour ring tells screen readers
// and outside test drivers what it is, its state (checkable, checked, pressed) and its
// press action, as Qt's own check boxes, radio buttons and tabs do.
#include <QAccessible>
#include <QList>

#include "app_export.h"

class QWidget;

namespace zelmo {

// Gives `widget` the accessible `role`; its name is its accessible name, or a button's text.
// Called first in a constructor: a screen reader that has already asked about the widget
// keeps the description it was given. Later calls change the role in place. A widget with
// the push-button role that is not a button is pressed through its slot `accessiblePress()`.
ZELMO_KIT_EXPORT void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Moves the keyboard focus from `from` to the nearest shown, focusable sibling of the same
// class in the direction of arrow `key`, as the arrows move between the tiles of a list
// built from one widget per tile. False (focus unchanged) for another key or no such tile.
ZELMO_KIT_EXPORT bool focusNeighbour(QWidget* from, int key);

// Puts the Tab chain through `parts` in order, and through each part as it shows its
// controls: row by row from the top, left to right in a row. The first control keeps its
// place in the chain; the others follow it.
ZELMO_KIT_EXPORT void tabInShownOrder(const QList<QWidget*>& parts);

// Names `control` (and the widget that takes its focus, such as a text input's editor) by
// `name`, the label shown beside it, unless it has an accessible name of its own.
ZELMO_KIT_EXPORT void nameByLabel(QWidget* control, const QString& name);

// The label a kit drop-down is read by ("Day: 17/12/2026") until its page names it by the
// label shown beside it.
ZELMO_KIT_EXPORT void setDefaultLabel(QWidget* dropDown, const QString& label);

// Makes `widget` an alert for screen readers (its name is what it says) and tells them now,
// as they are told of a message box: for a notice that replaces what a read should have shown.
// `widget` was given a role by setAccessibleRole when made, so that the new role holds.
ZELMO_KIT_EXPORT void announceAlert(QWidget* widget);

// A widget property that keeps a kit control (made with setAccessibleRole) out of what a
// screen reader reads while it does not have the keyboard: a control for the keyboard only,
// drawn only while it has it.
inline constexpr const char* kAccessibleOnlyWithFocusProperty = "zelmoAccessibleOnlyWithFocus";

// A widget property whose text a screen reader reads as the value of a kit button.
inline constexpr const char* kAccessibleValueProperty = "zelmoAccessibleValue";

// Gives a kit control (made with setAccessibleRole) a number that screen readers read and
// set through the value interface, as they do a slider's: its value, bounds and step. A
// control that takes a value set this way has a slot `accessibleSetValue(double)`.
ZELMO_KIT_EXPORT void setAccessibleNumber(QWidget* widget, double value, double min, double max, double step);
// Takes the number away again (a control that shows no single number).
ZELMO_KIT_EXPORT void clearAccessibleNumber(QWidget* widget);

// A widget property that makes a kit control an expandable head: true while what it heads
// is shown, false while it is collapsed.
inline constexpr const char* kAccessibleExpandedProperty = "zelmoAccessibleExpanded";
// Sets that property and tells screen readers that the head opened or closed.
ZELMO_KIT_EXPORT void setAccessibleExpanded(QWidget* head, bool expanded);

// Names `widget` (given a role by setAccessibleRole) by the accessible name `source` has at
// the time it is asked, while `widget` has no name of its own: a dialog by its panel.
ZELMO_KIT_EXPORT void nameAfter(QWidget* widget, QWidget* source);

// The text a title control shows: its accessible name, a label's text, or the texts of the
// labels inside it (a title row of an icon and a name), joined by spaces.
ZELMO_KIT_EXPORT QString shownTitle(const QWidget* title);

// A text from the controller (an account or program name, a value it keeps) as it goes
// into an accessible name or description: on one line (line breaks and other control
// characters become spaces, so that a line break can part it from the application's own
// words; characters that hide or turn text are removed) and at most `kMaxReadText` characters, a longer text cut with
// "…". Never joined with the application's words in one name: those go into the description.
inline constexpr qsizetype kMaxReadText = 64;
ZELMO_KIT_EXPORT QString readableControllerText(const QString& text);

}  // namespace zelmo
