/*
 * Builds the About box from a logo, four clickable addresses taken from the message table, and the
 * Ok and Cancel buttons. Each link label keeps the full address for opening and shows a shortened
 * text. The constructor creates the widgets, arranges them, fixes the size and then applies the
 * language layout; the position is set only on showing.
 */
#include "ui/about.h"

#include "settings/language.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/jpegimage.h"
#include "settings/messages.h"

#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives a null image when the resource cannot be opened; the constructor then leaves the logo
// label empty.
QImage Logo()
{
    QFile file(QStringLiteral(":/images/logo.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return vcl::DecodeJpeg(file.readAll());
}

// The text a link shows: the address without its "mailto:".
QString ShownAddress(const QString &address)
{
    const QString mail = QStringLiteral("mailto:");
    // Cuts the prefix in whatever case it is written; a web address comes back unchanged.
    return address.startsWith(mail, Qt::CaseInsensitive) ? address.mid(mail.size()) : address;
}

} // namespace

// url_ keeps the "mailto:" that the shown text lacks; without it a press would not start a mail
// message.
TLinkLabel::TLinkLabel(const QString &name, const QString &address, QWidget *parent)
    : QLabel(ShownAddress(address), parent), url_(address)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    SetTextColor(Qt::black);
}

void TLinkLabel::SetTextColor(const QColor &color)
{
    // Works on a copy, as palette() returns a const reference, and changes just the text colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    SetTextColor(Qt::blue);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    SetTextColor(Qt::black);
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Acts on the press, not the release, and only for the left button. The base class gets the
    // event in either case.
    if (event->button() == Qt::LeftButton)
        QDesktopServices::openUrl(url_);
    QLabel::mousePressEvent(event);
}

TWAbout::TWAbout(QWidget *owner) : THtmlForm(owner)
{
    setObjectName(QStringLiteral("WAbout"));
    setWindowTitle(QStringLiteral("About Kortelo"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedHeight(90);
    const QImage logo = Logo();
    // Fits the logo within 261 x 90 and keeps its proportions: 522 x 90 becomes 261 x 45. The
    // label's fixed height holds the space even without a picture.
    if (!logo.isNull())
        Image1->setPixmap(QPixmap::fromImage(logo.scaled(261, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    LName = new QLabel(QStringLiteral("Kortelo"), this);
    LName->setObjectName(QStringLiteral("LName"));
    LName->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(QStringLiteral("Homepage:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LURL = new TLinkLabel(QStringLiteral("LURL"), LoadStr(msg::MakerWebPage), this);
    Label3 = new TLinkLabel(QStringLiteral("Label3"), LoadStr(msg::MakerWebPage2), this);
    Label2 = new QLabel(QStringLiteral("E-mail:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    LMail = new TLinkLabel(QStringLiteral("LMail"), LoadStr(msg::MakerMail), this);
    Label4 = new TLinkLabel(QStringLiteral("Label4"), LoadStr(msg::MakerMail2), this);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Only there so that Escape has a button to press.
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(42, 9);
    btnCancel->setFlat(true);
    // Keeps the button out of the Tab order and stops a click from moving the focus to it.
    btnCancel->setFocusPolicy(Qt::NoFocus);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *links = new QGridLayout;
    links->addWidget(Label1, 0, 0);
    links->addWidget(LURL, 0, 1);
    links->addWidget(Label3, 1, 1);
    links->addWidget(Label2, 2, 0);
    links->addWidget(LMail, 2, 1);
    links->addWidget(Label4, 3, 1);
    links->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCancel, 0, Qt::AlignBottom);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    // Matches the 42 pixels of btnCancel on the left, so the two stretches keep Ok centred. Change
    // both widths together.
    buttons->addSpacing(42);

    auto *layout = new QVBoxLayout(this);
    // No side margins here, so the logo row can use the full width; the links get their own
    // margins from body.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(Image1);
    layout->addWidget(LName);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 4);
    body->addLayout(links);
    layout->addLayout(body);
    layout->addStretch();
    layout->addLayout(buttons);

    // A dialog border: the box keeps its size, at least the designed 261 x 219.
    vcl::FixSize(*this, QSize(261, 219));

    LoadLanguageLayout(*this);
}

void TWAbout::FormShow()
{
    // Done on showing, so the box follows an owner that has moved since construction.
    vcl::CentreOn(*this, parentWidget());
}
