/*
 * Shows an alert as a message box and blocks in its event loop until it is answered or aborted.
 * Alerts can nest, so the open boxes form a stack in open_, which runModal() pushes and pops and
 * whose last entry stopModal() ends.
 */
#include "platform/x11/QtAlerts.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform::x11 {

AlertResponse QtAlerts::runModal(const Alert& alert)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Pavrelle"));
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    // The list keeps the alert's order, since the answer is given as an index into it.
    for (const QString& title : alert.buttons)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    // Without any titles, a standard OK button takes index 0.
    if (buttons.isEmpty())
        buttons.append(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    if (alert.checkboxTitle) {
        auto* checkbox = new QCheckBox(*alert.checkboxTitle);
        checkbox->setChecked(alert.checkboxOn);
        box.setCheckBox(checkbox);
    }
    // Only leaving the program after it came forward with the alert ends the session.
    bool wasActive = false;
    QMetaObject::Connection resigning;
    if (alert.endsWhenResigningActive)
        resigning = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &box, [&](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                wasActive = true;
            else if (wasActive)
                box.done(AlertResponse::aborted);
        });
    // The box lives on this stack frame, so it must leave the list before the function returns.
    open_.append(&box);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    const int result = box.exec();
    open_.removeAll(&box);
    // Does nothing when no connection was made above.
    QObject::disconnect(resigning);

    // Starts as aborted and changes only if a listed button was clicked; the checkbox is reported
    // either way.
    AlertResponse response{AlertResponse::aborted, box.checkBox() && box.checkBox()->isChecked()};
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    if (result != AlertResponse::aborted && chosen >= 0)
        response.button = int(chosen);
    return response;
}

void QtAlerts::stopModal()
{
    if (!open_.isEmpty() && open_.last())
        open_.last()->done(AlertResponse::aborted);
}

} // namespace platform::x11
