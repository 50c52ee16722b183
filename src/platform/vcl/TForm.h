#pragma once
// The base of the program's main window: its creation and first-showing events, the control that
// last took the focus inside it (ActiveControl), and its message dispatch.

#include <QMainWindow>
#include <QPointer>
#include <cstdint>

// A window message as the form's dispatch receives it.
struct TMessage {
    unsigned Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

class TForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // The control of this window that last received the keyboard focus, also while the window is
    // inactive (a control given the focus then is the one the window will hand the keyboard to);
    // never the menu bar or a menu; a caption editor counts as its list view.
    QWidget* ActiveControl() const;

    // Receives the window's messages; the base passes every message on unhandled.
    virtual void Dispatch(TMessage& message);

    // The first showing holds the error reports that the controls raise while Qt shows them
    // (the file browser's first reading) and shows them from the form's own show event, before
    // the window is mapped: the report comes first, then the window.
    void setVisible(bool visible) override;

signals:
    void OnCreate();
    void OnShow();

protected:
    // Raises OnCreate; a derived form calls it once its components exist.
    void created();
    void showEvent(QShowEvent* event) override;
    // While a modal dialog (the About box, the save dialog, an error report) is open the window
    // takes no input, and it refuses a close request as a disabled window does, whatever sent it.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void releaseReports();
    void focusChanged(QWidget* now);
    // The control that a focus widget stands for: itself, or the view of a caption editor; null
    // for the menu bar, a menu, or a widget of another window.
    QWidget* controlFor(QWidget* widget) const;
    QMetaObject::Connection focusTracking_;
    QPointer<QWidget> activeControl_;
    bool shownOnce_ = false;
    bool holdingReports_ = false;
};
