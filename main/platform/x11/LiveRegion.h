#pragma once

#include <QWidget>

namespace platform::x11 {

// An invisible status line in a window whose text screen readers read out politely when it
// changes: where they know no announcement event, a new text here is what they speak.
class LiveRegion final : public QWidget {
    // Its own class name lets its accessible element be made before the toolkit's generic one.
    Q_OBJECT
public:
    // The window's live region, made on first use.
    static LiveRegion* of(QWidget* window);

    void say(const QString& text);

private:
    explicit LiveRegion(QWidget* window);
};

} // namespace platform::x11
