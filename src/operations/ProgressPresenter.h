#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

namespace kiri::operations {

// Presents a progress window that takes a new state for every member or
// file. The labels always take the state, but the window paints at most once
// a frame: between frames its updates are held back, and a timer lets them
// through a frame later if no newer state came (during a long run, whose
// event loop fires it). The stop button is served at every state. The
// first state and the final one are painted at once.
class ProgressPresenter {
public:
    static constexpr int frameMilliseconds = 20;

    explicit ProgressPresenter(QWidget& window);

    // Before the window takes a new state.
    void BeginState(bool final);
    // After it: paints it now if a frame has passed, and serves the stop
    // button with `serveStop`.
    void Present(bool serveStop);

private:
    void Release();

    QWidget& window_;
    QElapsedTimer lastShown_;
    QTimer catchUp_;
    bool due_ = true;
};

} // namespace kiri::operations
