#pragma once

#include <QSize>
#include <QWidget>

class QKeyEvent;
class SettingsView;

// The "Settings" window: a fixed 620 × 400 window around the settings view. Made once and
// kept; closing it only hides it, and the next request brings back the same window, centred
// and at its size again.
//
// It belongs to the main window (a transient child), so it never keeps the application
// running on its own and goes when the main window goes.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{620, 400};

    explicit SettingsWindow(QWidget *parent = nullptr);

    SettingsView *settingsView() const { return m_view; }

    // Resizes, centres on the screen, shows, raises and activates the window.
    void present();

protected:
    // Escape and Ctrl+W close it, as they close a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    SettingsView *m_view;
};
