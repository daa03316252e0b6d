#pragma once
// The About box: the logo, the version line, the maker's web pages and support mail addresses.
#include "settings/htmlform.h"

#include <QLabel>
#include <QUrl>

class QPushButton;

// A label that opens its address when pressed (a web page, or a new mail message for a
// "mailto:" address) and turns blue while the mouse is over it.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString &name, const QString &address, QWidget *parent);
    const QUrl &Url() const { return url_; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void SetTextColor(const QColor &color);
    QUrl url_;
};

class TWAbout : public THtmlForm {
    Q_OBJECT
public:
    // Centres itself over owner when shown.
    explicit TWAbout(QWidget *owner);

    QLabel *Image1 = nullptr;
    QLabel *LName = nullptr; // the version line
    QLabel *Label1 = nullptr;
    TLinkLabel *LURL = nullptr;
    TLinkLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    TLinkLabel *LMail = nullptr;
    TLinkLabel *Label4 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void FormShow() override;
};
