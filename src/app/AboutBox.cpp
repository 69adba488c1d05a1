#include "app/AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/DlgItem.h"
#include "resources/Strings.h"
#include "resources/resource.h"

namespace {

QLabel* Link(const QString& url, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    l->setTextFormat(Qt::RichText);
    l->setOpenExternalLinks(true);   // the desktop's mail and web handlers
    l->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return l;
}

} // namespace

CAboutDlg::CAboutDlg(const QString& version, QWidget* parent) : QDialog(parent)
{
    SetCtrlId(this, IDD_ABOUTBOX);
    const QString title = LoadStringResource(AFX_IDS_APP_TITLE);
    setWindowTitle(QStringLiteral("About ") + title);

    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(title + QStringLiteral(" ") + version, this);
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    name->setFont(big);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    auto* maker = new QLabel(DocString(0), this);
    maker->setTextFormat(Qt::PlainText);
    layout->addWidget(maker);
    layout->addWidget(new QLabel(QStringLiteral("Digital audio extraction from audio CDs."), this));
    layout->addWidget(Link(kMailLink, QStringLiteral("kalvo@brellwick.example"), this));
    layout->addWidget(Link(kWebLink, QStringLiteral("www.brellwick.example"), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetCtrlId(buttons->button(QDialogButtonBox::Ok), IDOK_BUTTON);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
