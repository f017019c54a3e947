#pragma once

class QWidget;

namespace kiri::operations {

// What the progress and wait windows share: they are shown over the main
// window, repainted at once, and closed only by the run that opened them.

// Shows the window if it is hidden and repaints it now. With `serveStop` the
// window's own input (its stop button) is served as well, and only it: a run
// of a small member can be over before the door looks at any event.
void PresentOperationWindow(QWidget& window, bool serveStop);

// Centres the window on its parent, if it has one.
void CentreOnParent(QWidget& window);

} // namespace kiri::operations
