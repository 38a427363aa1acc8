#pragma once

#include "platform/canvas/Canvas.h"

#include <QWidget>

// The card that asks for a second Command-Q before an application quits: a power
// symbol, the confirmation text (at most two lines) and a fixed hint.
class QuitConfirmationCard : public QWidget {
public:
    static constexpr QSize size{340, 152};
    static constexpr double cornerRadius = 20;

    explicit QuitConfirmationCard(QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);

    void draw(platform::Canvas& canvas) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};
