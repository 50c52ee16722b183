#pragma once
// The About box: the program's icon, name, version and copyright, and an OK button. It is shown
// modally (exec()), centred on the screen at its first showing and where it was last after that.
// Escape does not close it; OK, Enter, Space on OK, the close box and Alt+F4 do. On closing, the
// control that had the focus before gets it back.

#include "ui_About.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <optional>

class QKeyEvent;

// The controls of About.ui (Label1 to Label4, Button1, Panel1, Image1) are the public members
// inherited from Ui::TAboutBox.
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void setVisible(bool visible) override;

public slots:
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize estimatedFrameExtra() const;

    std::optional<QPoint> lastPosition_; // outer frame's top-left when it was last hidden
    QPointer<QWidget> focusBefore_;      // the control that had the focus when it was shown
};
