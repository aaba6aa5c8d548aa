#include "mainu.h"
#include "mainu_p.h"

#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "ui_mainu.h"

void Mainu::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        return;
    }
    // Without a system tray a hidden window could not be brought back: it only minimises then.
    if (event->type() == QEvent::WindowStateChange && !d->closing && mainSettings.min_tray
        && QSystemTrayIcon::isSystemTrayAvailable()) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        wasMaximized = change->oldState().testFlag(Qt::WindowMaximized);
        if (windowState().testFlag(Qt::WindowMinimized))
            QTimer::singleShot(10, this, &Mainu::hidetimeout);
    }
}

// Hides the minimised window into the tray.
void Mainu::hidetimeout()
{
    // The tray icon goes early in the close; a hide asked for just before must not reach it.
    if (d->closing || !trayIcon || trayIcon->isVisible())
        return;
    trayIcon->show();
    hide();
}

// Brings the window back from the tray in the state it had before.
void Mainu::tout()
{
    if (d->closing || !trayIcon)
        return;
    if (wasMaximized)
        showMaximized();
    else
        showNormal();
    trayIcon->hide();
    activateWindow();
    raise();
}

void Mainu::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        tout();
}
