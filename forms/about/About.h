#pragma once
// The About box: the program's icon, name, version and copyright, and an OK button. It is shown
// modally (exec()), centred on the screen at its first showing and where it was last after that.
// Escape does not close it; OK, Enter, Space on OK, the close box and Alt+F4 do. On closing, the
// control that had the focus before gets it back.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <optional>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void setVisible(bool visible) override;

    // The controls of About.ui, owned by the dialog.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;

public slots:
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize estimatedFrameExtra() const;

    std::optional<QPoint> lastPosition_; // outer frame's top-left when it was last hidden
    QPointer<QWidget> focusBefore_;      // the control that had the focus when it was shown
};
